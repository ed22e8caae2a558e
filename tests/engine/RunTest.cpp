/*
 * Drives whole conversion runs against an in-memory file layer and a scripted message service,
 * then checks how the run ended, the messages shown, the file contents and, where order matters,
 * the log of file calls. A test first places its source, an old save file if it needs one and the
 * faults it wants, then starts the run, mostly through a fixture helper that also checks for files
 * left open. Parameterised suites derive from the same fixture and feed it rows of refusals,
 * faults or page encodings. Files, log, messages and fault switches carry over between runs inside
 * one test, while googletest builds a new fixture for the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/ConversionRun.h"
#include "platform/TextEncoding.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

namespace texts = testing::texts;

using kovrin::testing::PrintTo;

using testing::MemoryFiles;
using testing::ScriptedMessages;

const std::string kSucceeded = texts::kSucceeded;
const std::string kFileError = texts::kFileError;

// The window as it opens, save that the title and style sheet texts are set here and there.
ConversionOptions Defaults() {
    return ConversionOptions{};
}

class Run : public ::testing::Test {
protected:
    MemoryFiles files;
    ScriptedMessages boxes;

    // The folders must be named up front: a save path below one that is not listed, such as
    // nowhere/out.html, cannot be created, and docs/folder stands for a save path already taken by
    // a folder.
    void SetUp() override { files.folders = {"docs", "docs/folder"}; }

    // Tests that need another message service or text encoder call RunConversion themselves and so
    // go without the two checks for open files made here.
    RunEnd Convert(const std::string& source, const std::string& save,
                   const ConversionOptions& options = Defaults()) {
        const RunEnd end =
            RunConversion(source, save, options, boxes, files, kovrin::testing::BytesAsTyped());
        // These are EXPECT and not ASSERT because googletest's fatal assertions return from the
        // function without a value, which does not compile in one that returns RunEnd.
        EXPECT_EQ(files.openSources, 0) << "the source was left open";
        EXPECT_EQ(files.openSaves, 0) << "the save file was left open";
        return end;
    }

    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const auto& shown : boxes.shown) captions.push_back(shown.caption);
        return captions;
    }
};

// The blank line splits the source into two paragraphs. The first keeps the line break that ended
// "ab" before its closing tag, while "cd" ends at the end of the file without one, so its closing
// tag follows directly.
TEST_F(Run, EightByteExampleWritesTheDocumentThenCommits) {
    files.files["docs/in.txt"] = "ab\r\n\r\ncd";
    ConversionOptions options;
    options.tagBr = false;
    options.titleText = "Notes";
    options.charCodeIndex = 1;
    options.css = false;
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html", options), RunEnd::Succeeded);

    const std::string head =
        "<html>\r\n<head>\r\n<title>Notes</title>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">\r\n"
        "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
    const std::string first = "<p>\r\nab\r\n</p>\r\n";
    const std::string second = "<p>\r\ncd</p>\r\n";
    const std::string tail = "</body>\r\n</html>";
    EXPECT_EQ(files.files["docs/out.html"], head + first + second + tail);
    // The log pins the order of the steps: both paths are looked at before either is opened, the
    // source is opened before the save file is created, and the commit comes after the last write.
    // The output goes out in a single write of 146 + 15 + 13 + 16 = 190 bytes.
    EXPECT_EQ(
        files.log,
        (std::vector<std::string>{
            "exists docs/in.txt", "exists docs/out.html", "open docs/in.txt", "create new docs/out.html",
            "write " + std::to_string(head.size() + first.size() + second.size() + tail.size()),
            "commit docs/out.html", "close docs/in.txt"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kSucceeded);
    EXPECT_EQ(boxes.shown[0].caption, "KOVRIN - 正常終了");
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok);
}

TEST_F(Run, ParagraphOfManyMegabytesReachesTheFileInPiecesOfBoundedSize) {
    // One paragraph of 6 MiB: the run must not hold it, or its markup, whole.
    const std::string line = "abcdefgh\r\n";
    std::string source;
    std::string body = "<p>\r\n";
    // 6 MiB is 6291456 bytes, which holds 629145 whole lines of 10 bytes. Each line becomes 14
    // bytes of markup, so the expected body comes to 8808037 bytes, more than two pieces of 4 MiB.
    for (std::size_t i = 0; i < (6u << 20) / line.size(); ++i) {
        source += line;
        body += "abcdefgh<br>\r\n";
    }
    // The six characters replaced are the final "<br>" and its line break; the line break is put
    // back ahead of the closing tag.
    body.replace(body.size() - 6, 6, "\r\n</p>\r\n");  // the last break is followed by "</p>"
    files.files["docs/in.txt"] = source;
    ConversionOptions options;
    options.tagHeader = false;
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html", options), RunEnd::Succeeded);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, megabytes each, on a
    // mismatch.
    EXPECT_TRUE(files.files["docs/out.html"] == body);

    std::size_t writes = 0;
    for (const std::string& entry : files.log) {
        // Other log entries are passed over; the six characters of "write " are then cut off to
        // leave the byte count.
        if (entry.rfind("write ", 0) != 0) continue;
        ++writes;
        EXPECT_LE(std::stoul(entry.substr(6)), 4u << 20) << entry;
    }
    EXPECT_GE(writes, 4u);
}

// An empty source path ends the run before the file layer is asked anything, so not even the
// existing save file leads to a question.
TEST_F(Run, EmptySourcePathEndsSilently) {
    files.files["docs/out.html"] = "old";
    EXPECT_EQ(Convert("", "docs/out.html"), RunEnd::NoSource);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(files.log.empty());
}

// A single space is looked up like other paths and reported as not found, with the space itself
// shown at the start of the message.
TEST_F(Run, BlankSourcePathIsNotEmpty) {
    EXPECT_EQ(Convert(" ", "docs/out.html"), RunEnd::SourceMissing);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, " \n\nこのファイルはありません。処理を中止します。");
}

TEST_F(Run, MissingSourceIsReportedAndTheSavePathNotLookedAt) {
    files.files["docs/out.html"] = "old";
    EXPECT_EQ(Convert("docs/nothing.txt", "docs/out.html"), RunEnd::SourceMissing);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "docs/nothing.txt\n\nこのファイルはありません。処理を中止します。");
    EXPECT_EQ(boxes.shown[0].caption, "KOVRIN - ファイル読み取りエラー");
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok);
    // One lookup is the whole log: the run stops before the save path is checked, so the user is
    // not asked about overwriting for a source that does not exist.
    EXPECT_EQ(files.log, std::vector<std::string>{"exists docs/nothing.txt"});
    EXPECT_EQ(files.files["docs/out.html"], "old");
}

TEST_F(Run, CancelKeepsTheExistingSaveFile) {
    files.files["docs/in.txt"] = "text";
    files.files["docs/out.html"] = "old";
    boxes.answers = {Answer::Cancel};
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html"), RunEnd::Cancelled);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "docs/out.html\n\nこのファイルは存在します。上書きしてもよいですか？");
    EXPECT_EQ(boxes.shown[0].caption, "KOVRIN - 保存ファイル");
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(files.files["docs/out.html"], "old");
    // The question comes before the source is opened, so a cancelled run has done nothing but the
    // two lookups.
    EXPECT_EQ(files.log.back(), "exists docs/out.html");
}

// No answer is scripted, yet the file is replaced, so an unscripted question counts as Ok; other
// tests here lean on that. The new page is 12 bytes against 1000 old ones, so leftovers of the old
// file would show.
TEST_F(Run, OkReplacesALongerSaveFileWhole) {
    files.files["docs/in.txt"] = "x";
    files.files["docs/out.html"] = std::string(1000, 'o');
    ConversionOptions options;
    options.tagHeader = false;
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html", options), RunEnd::Succeeded);
    EXPECT_EQ(files.files["docs/out.html"], "<p>\r\nx</p>\r\n");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"KOVRIN - 保存ファイル", "KOVRIN - 正常終了"}));
}

TEST_F(Run, EmptySourceWithoutFrameGivesAnEmptyFile) {
    files.files["docs/in.txt"] = "";
    ConversionOptions options;
    options.tagHeader = false;
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html", options), RunEnd::Succeeded);
    // This check must come first: operator[] on the map adds an empty entry for an absent key, and
    // the comparison below would then pass even if no file had been written.
    ASSERT_TRUE(files.files.contains("docs/out.html"));
    EXPECT_EQ(files.files["docs/out.html"], "");
}

TEST_F(Run, DisabledButTickedOptionsStillCount) {
    // The window copies every box whether or not it is enabled; without the frame they are moot.
    files.files["docs/in.txt"] = "a";
    ConversionOptions options;
    options.tagHeader = false;
    options.titleText = "T";
    options.cssHref = "s.css";
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html", options), RunEnd::Succeeded);
    EXPECT_EQ(files.files["docs/out.html"], "<p>\r\na</p>\r\n");
}

// One save path that cannot be used, with the captions expected in order. The overwrite question
// is expected only where the save path names an existing file, so a folder goes straight to the
// file error.
struct FailureRow {
    const char* name;
    std::string save;
    bool saveExists;
    std::vector<std::string> captions;
};

class RunRefusals : public Run, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(RunRefusals, FileErrorAndNothingCreated) {
    const FailureRow& row = GetParam();
    files.files["docs/in.txt"] = "text";
    // Where the save path is the source itself this writes the same text again, so the check below
    // that the source is unchanged still holds.
    if (row.saveExists) files.files[row.save] = "text";
    EXPECT_EQ(Convert("docs/in.txt", row.save), RunEnd::Failed);
    EXPECT_EQ(Captions(), row.captions);
    // A file layer that gives no cause still has the step and the file at fault named.
    EXPECT_EQ(boxes.shown.back().text,
              kFileError + "\n" + (row.save.empty() ? "" : row.save + ": ") + "保存ファイルを作れません。");
    EXPECT_EQ(boxes.shown.back().path, row.save);
    EXPECT_EQ(files.files["docs/in.txt"], "text");
    // The source is the only entry left, which shows that the refused save path gained no file.
    // For the row that saves onto the source, both paths share that one entry.
    EXPECT_EQ(files.files.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RunRefusals,
    ::testing::Values(FailureRow{"emptySavePath", "", false, {"KOVRIN - ファイルエラー"}},
                      FailureRow{"saveIsAFolder", "docs/folder", false, {"KOVRIN - ファイルエラー"}},
                      FailureRow{"missingFolder", "nowhere/out.html", false, {"KOVRIN - ファイルエラー"}},
                      FailureRow{"saveIsTheSource",
                                 "docs/in.txt",
                                 true,
                                 {"KOVRIN - 保存ファイル", "KOVRIN - ファイルエラー"}}),
    kovrin::testing::RowName());

// One fault: arrange sets a switch on the file layer just before the run, and the captionless
// lambdas in the rows convert to this plain function pointer. Rows that leave refusal out expect a
// failure that carries no particular refusal.
struct FaultRow {
    const char* name;
    void (*arrange)(MemoryFiles&);
    FileStep step;  // the step the file error names
    FileRefusal refusal = FileRefusal::None;
};

class RunFaults : public Run, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(RunFaults, EndOnTheErrorPathAndKeepTheOldSaveFile) {
    files.files["docs/in.txt"] = "para one\r\nline\r\n\r\npara two\r\n\r\nthree";
    files.files["docs/out.html"] = "the user's old file";
    GetParam().arrange(files);
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html"), RunEnd::Failed);
    // The old save file makes the run ask first; the unscripted Ok lets it go on until it meets
    // the fault.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"KOVRIN - 保存ファイル", "KOVRIN - ファイルエラー"}));
    const auto& box = boxes.shown.back();
    EXPECT_EQ(box.text.substr(0, kFileError.size() + 1), kFileError + "\n");
    ASSERT_TRUE(box.failure.has_value());
    EXPECT_EQ(box.failure->step, GetParam().step);
    EXPECT_EQ(box.failure->refusal, GetParam().refusal);
    // The path in the message follows the step that failed: a failed open or read names the
    // source, while a failed create, write or commit names the save file.
    EXPECT_EQ(box.path, ConcernsSource(GetParam().step) ? "docs/in.txt" : "docs/out.html");
    EXPECT_EQ(box.buttons, Buttons::Ok);
    EXPECT_EQ(files.files["docs/out.html"], "the user's old file");
}

// The source is 35 bytes long, so 12 and 20 both fall inside it. In the tail row, 31, 21 and 16
// are the sizes of the three paragraphs as markup; the first is 5 + 14 + 6 + 6, for the opening
// tag, "para one" with its break, "line" and the closing tag. Changing the source text or the
// default options means working these sums out again.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunFaults,
    ::testing::Values(
        FaultRow{"sourceCannotBeOpened", [](MemoryFiles& f) { f.openFails = true; }, FileStep::OpenSource},
        FaultRow{"saveCannotBeCreated", [](MemoryFiles& f) { f.createFails = true; }, FileStep::CreateSave},
        FaultRow{"diskFullInTheHead", [](MemoryFiles& f) { f.diskSpace = 10; }, FileStep::WriteSave},
        FaultRow{"diskFullInAParagraph", [](MemoryFiles& f) { f.diskSpace = 130; }, FileStep::WriteSave},
        FaultRow{"diskFullInTheTail", [](MemoryFiles& f) { f.diskSpace = 126 + 31 + 21 + 16 + 5; },
                 FileStep::WriteSave},
        FaultRow{"readFails", [](MemoryFiles& f) { f.readFailsAt = 12; }, FileStep::ReadSource},
        FaultRow{"sourceShrinks", [](MemoryFiles& f) { f.shrinksTo = 20; }, FileStep::ReadSource,
                 FileRefusal::Shrank},
        FaultRow{"commitFails", [](MemoryFiles& f) { f.commitFails = true; }, FileStep::PutInPlace}),
    kovrin::testing::RowName());

TEST_F(Run, OpenFailureCreatesNoSaveFile) {
    files.files["docs/in.txt"] = "text";
    files.openFails = true;
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html"), RunEnd::Failed);
    EXPECT_FALSE(files.files.contains("docs/out.html"));
    // The log ends at the failed open, so creating the save file was not even tried.
    EXPECT_EQ(files.log.back(), "open docs/in.txt");
}

// Without a question nobody agreed to replace anything: a file that another program makes at the
// save path while the run writes is kept, and the run ends on the file error.
TEST_F(Run, FileMadeAtTheSavePathDuringTheRunIsKept) {
    files.files["docs/in.txt"] = "text";
    // The save path is free when the run looks, so no question is asked; the clash is met only
    // when the finished page is put in place.
    files.appears = "someone else's";
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html"), RunEnd::Failed);
    EXPECT_EQ(files.files["docs/out.html"], "someone else's");
    ASSERT_TRUE(boxes.shown.back().failure.has_value());
    EXPECT_EQ(*boxes.shown.back().failure, FileFailure(FileStep::PutInPlace, FileRefusal::Appeared));
    EXPECT_EQ(boxes.shown.back().path, "docs/out.html");
}

TEST_F(Run, ReplacingIsAskedForOnlyWhereAFileWasThere) {
    files.files["docs/in.txt"] = "text";
    files.files["docs/old.html"] = "old";
    EXPECT_EQ(Convert("docs/in.txt", "docs/old.html"), RunEnd::Succeeded);
    EXPECT_EQ(Convert("docs/in.txt", "docs/new.html"), RunEnd::Succeeded);
    std::vector<std::string> creates;
    // The prefix matches both forms of the entry: plain "create" where an existing file may be
    // replaced, and "create new" where the path was free at the lookup.
    for (const auto& entry : files.log)
        if (entry.starts_with("create")) creates.push_back(entry);
    EXPECT_EQ(creates, (std::vector<std::string>{"create docs/old.html", "create new docs/new.html"}));
}

// The first run finds the path free and shows only its success. Its output is still in the file
// layer for the second run, which therefore asks first.
TEST_F(Run, ASecondRunAsksBeforeReplacingTheFirstRunsFile) {
    files.files["docs/in.txt"] = "text";
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html"), RunEnd::Succeeded);
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html"), RunEnd::Succeeded);
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{"KOVRIN - 正常終了", "KOVRIN - 保存ファイル", "KOVRIN - 正常終了"}));
}

TEST_F(Run, FailureWhileReadingTheInputsTakesTheErrorPath) {
    // A front end whose typed paths and options fail to convert ends on the run's own error path,
    // before anything is looked at.
    files.files["docs/in.txt"] = "text";
    const auto read = []() -> RunInputs { throw std::bad_alloc(); };
    EXPECT_EQ(RunConversion(read, boxes, files, kovrin::testing::BytesAsTyped()), RunEnd::Failed);
    EXPECT_EQ(Captions(), std::vector<std::string>{texts::kFileErrorCaption});
    // An exception that is no file failure gives the bare error text, without the second line that
    // names a step and a file.
    EXPECT_EQ(boxes.shown.back().text, kFileError);
    EXPECT_TRUE(files.log.empty());
}

TEST_F(Run, MessagesCarryThePathTheyConcern) {
    files.files["docs/in.txt"] = "text";
    files.files["docs/out.html"] = "old";
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html"), RunEnd::Succeeded);
    // The switch stays on for the third run as well, which does not matter there because that run
    // ends at the lookup of its source.
    files.createFails = true;
    boxes.answers = {Answer::Ok};
    EXPECT_EQ(Convert("docs/in.txt", "docs/out.html"), RunEnd::Failed);
    EXPECT_EQ(Convert("docs/none.txt", "docs/out.html"), RunEnd::SourceMissing);

    std::vector<std::pair<MessageKind, std::filesystem::path>> concerns;
    for (const auto& box : boxes.shown) concerns.emplace_back(box.kind, box.path);
    const std::vector<std::pair<MessageKind, std::filesystem::path>> expected = {
        {MessageKind::Overwrite, "docs/out.html"},     {MessageKind::Succeeded, "docs/out.html"},
        {MessageKind::Overwrite, "docs/out.html"},     {MessageKind::FileError, "docs/out.html"},
        {MessageKind::SourceMissing, "docs/none.txt"},
    };
    EXPECT_EQ(concerns, expected);
}

TEST_F(Run, FailureRaisedByTheMessageServiceTakesTheErrorPath) {
    // A message service that cannot show the overwrite question throws; the run still ends
    // with the file error message and nothing written.
    class Throwing : public ScriptedMessages {
    public:
        Answer Show(const Message& message) override {
            if (message.buttons == Buttons::OkCancel) throw std::bad_alloc();
            // Other messages still go to the scripted service, so the file error that follows is
            // recorded. The question threw before it could be, which is why exactly one message is
            // expected.
            return ScriptedMessages::Show(message);
        }
    } throwing;
    files.files["docs/in.txt"] = "text";
    files.files["docs/out.html"] = "old";
    EXPECT_EQ(RunConversion("docs/in.txt", "docs/out.html", Defaults(), throwing, files,
                            kovrin::testing::BytesAsTyped()),
              RunEnd::Failed);
    ASSERT_EQ(throwing.shown.size(), 1u);
    EXPECT_EQ(throwing.shown[0].text, kFileError);
    EXPECT_EQ(files.files["docs/out.html"], "old");
}

// The head's title is written in the encoding of the page the run settles on: the one found in
// the source, or UTF-8 for a UTF-16 source whatever was asked, with or without a meta element.
struct TitleRow {
    const char* name;
    std::string source;
    std::int32_t charCodeIndex;
    // Whether the page gets a meta element naming its encoding; the title's encoding does not
    // depend on it.
    bool charCode;
    bool found;
    // The page up to, but not including, the closing head tag.
    std::string head;
};

class TitleInThePagesEncoding : public Run, public ::testing::WithParamInterface<TitleRow> {};

TEST_P(TitleInThePagesEncoding, IsWrittenSo) {
    const TitleRow& row = GetParam();
    files.files["docs/in.txt"] = row.source;
    ConversionOptions options;
    options.titleText = "猫";
    options.charCodeIndex = row.charCodeIndex;
    options.charCode = row.charCode;
    options.charCodeFromSource = row.found;
    // A real encoder is passed here because the rows compare the title's bytes, which differ from
    // one encoding to the next.
    EXPECT_EQ(RunConversion("docs/in.txt", "docs/out.html", options, boxes, files, text::SystemTextEncoder()),
              RunEnd::Succeeded);
    const std::string& page = files.files["docs/out.html"];
    EXPECT_EQ(page.substr(0, page.find("</head>")), row.head);
}

const std::string kMeta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";

// The same character is 94 4C in Shift_JIS and C7 AD in EUC-JP. Plain "cat" gives no clue to its
// encoding, so the index decides, whereas the first row's source overrides it. The UTF-16 rows
// give their length because a string built from the bare literal would stop at the first zero
// byte. The head takes its line breaks from the source, a lone carriage return in the third row,
// and falls back to CR LF in the last, whose source has none.
INSTANTIATE_TEST_SUITE_P(
    Rows, TitleInThePagesEncoding,
    ::testing::Values(TitleRow{"foundShiftJis", "\x94\x4C\r\n", 3, true, true,
                               "<html>\r\n<head>\r\n<title>\x94\x4C</title>\r\n" + kMeta +
                                   "shift_jis\">\r\n"},
                      TitleRow{"cantTellTakesTheIndex", "cat\n", 2, true, true,
                               "<html>\n<head>\n<title>\xC7\xAD</title>\n" + kMeta + "euc-jp\">\n"},
                      TitleRow{"utf16Labelled", std::string("\xFF\xFE\x2B\x73\r\0", 6), 0, true, false,
                               "<html>\r<head>\r<title>猫</title>\r" + kMeta + "utf-8\">\r"},
                      TitleRow{"utf16WithoutTheMeta", std::string("\xFE\xFF\x73\x2B", 4), 1, false, false,
                               "<html>\r\n<head>\r\n<title>猫</title>\r\n"}),
    testing::RowName());

}  // namespace
}  // namespace kovrin
