/*
 * Runs RunConversion on real files in a temporary folder and compares three things with what is
 * expected: the returned RunEnd, the sequence of message boxes, and the bytes and names left on
 * disk. The fixture writes in.txt before each test, and a test then prepares the save path and any
 * scripted answers before calling Run, which uses one fixed set of options. Shown turns the
 * recorded messages into Box values, so a missing, extra or reordered box fails the comparison.
 * Folder listings are compared as well, so a leftover working file is noticed even when the
 * contents are right.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ConversionRun.h"
#include "platform/Files.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"

namespace kovrin {
namespace {

namespace texts = testing::texts;

namespace fs = std::filesystem;
using testing::FileLockHolder;
using testing::ReadBytes;
using testing::RowName;
using testing::ScriptedMessages;
using testing::TempFolder;

// Two bytes, two line breaks and two more bytes make 8. The blank line is what splits the text
// into the two p elements of kDocument, and the missing final break is why "cd" is followed
// directly by its closing tag.
const std::string kSource = "ab\r\n\r\ncd";

// The document of the 8-byte source with a title, the shift_jis label and p, without css and br.
const std::string kDocument =
    "<html>\r\n<head>\r\n<title>Notes</title>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">\r\n"
    "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
    "<p>\r\nab\r\n</p>\r\n<p>\r\ncd</p>\r\n</body>\r\n</html>";

// These options and kDocument belong together: titleText gives the title line and charCodeIndex 1
// the shift_jis label. A change here needs the matching change in the expected bytes.
ConversionOptions NotesOptions() {
    ConversionOptions options;
    options.tagP = true;
    options.tagBr = false;
    options.tagHeader = true;
    options.title = true;
    options.titleText = "Notes";
    options.charCode = true;
    options.charCodeIndex = 1;
    options.css = false;
    options.cssHref = "";
    return options;
}

// One shown message box, comparable as a whole.
struct Box {
    std::string text;
    std::string caption;
    Buttons buttons;
    // Compares text, caption and buttons, which lets whole vectors of boxes be checked with one
    // EXPECT_EQ.
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Box.
// Without it a failed comparison would print raw bytes instead of the texts.
void PrintTo(const Box& box, std::ostream* out) {
    *out << "{\"" << box.text << "\", \"" << box.caption << "\", "
         << (box.buttons == Buttons::Ok ? "Ok" : "OkCancel") << "}";
}

// The sentence is appended straight to the path, with no separator added here.
Box SourceMissingBox(const fs::path& source, const std::string& sentence = texts::kSourceMissing) {
    return {source.string() + sentence, texts::kSourceMissingCaption, Buttons::Ok};
}
// The path is expected as it was passed to the run, so for a symlink the question names the link
// and not its target.
Box OverwriteBox(const fs::path& save) {
    return {save.string() + texts::kOverwrite, texts::kOverwriteCaption, Buttons::OkCancel};
}
const Box kSucceededBox{texts::kSucceeded, texts::kSucceededCaption, Buttons::Ok};
const std::string kCreate = "保存ファイルを作れません: ";
// The file error naming the file at fault (none for an empty path) and what failed.
Box FileErrorBox(const fs::path& at, const std::string& failure) {
    // With an empty path the colon goes too: the text is then kFileError, a line break and the
    // failure alone.
    return {texts::kFileError + "\n" + (at.empty() ? "" : at.string() + ": ") + failure,
            texts::kFileErrorCaption, Buttons::Ok};
}

// GoogleTest builds a new fixture for each test, so no files, answers or recorded boxes carry
// over. The folder is declared first and is therefore destroyed last, after the file service.
class RunOnDisk : public ::testing::Test {
protected:
    TempFolder folder;
    std::unique_ptr<FileService> files = platform::MakeFileService();
    // Several tests leave the answers empty and still expect the overwrite to go ahead, so they
    // rely on an unscripted question counting as Ok.
    ScriptedMessages answers;
    fs::path source;

    void SetUp() override { source = folder.Write("in.txt", kSource); }

    RunEnd Run(const fs::path& from, const fs::path& to) {
        return RunConversion(from, to, NotesOptions(), answers, *files, testing::BytesAsTyped());
    }

    std::vector<Box> Shown() const {
        std::vector<Box> shown;
        for (const auto& box : answers.shown) shown.push_back({box.text, box.caption, box.buttons});
        return shown;
    }
};

// --- The five endings ------------------------------------------------------------------------

TEST_F(RunOnDisk, EightByteExampleGivesExactlyTheseBytes) {
    const fs::path save = folder / "out.html";
    EXPECT_EQ(Run(source, save), RunEnd::Succeeded);
    EXPECT_EQ(ReadBytes(save), kDocument);
    EXPECT_EQ(Shown(), std::vector<Box>{kSucceededBox}) << "nothing is asked for a new file";
    EXPECT_EQ(ReadBytes(source), kSource);
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
    // Both files are free again once the run has ended.
    EXPECT_TRUE(FileLockHolder(source).Held());
    EXPECT_TRUE(FileLockHolder(save).Held());
}

// Unlike a path that leads nowhere, an empty one shows no box at all, and the save file must not
// be created either.
TEST_F(RunOnDisk, EmptySourcePathEndsSilentlyAndTouchesNothing) {
    EXPECT_EQ(Run("", folder / "out.html"), RunEnd::NoSource);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(folder.Listing(), "in.txt");
}

struct MissingSourceCase {
    const char* name;
    const char* source;  // in the folder
    // Rows that leave this out expect the general sentence; only the directory row replaces it.
    std::string sentence = texts::kSourceMissing;
};
void PrintTo(const MissingSourceCase& row, std::ostream* out) {
    *out << row.name;
}

// RunOnDisk already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class MissingSource : public RunOnDisk, public ::testing::WithParamInterface<MissingSourceCase> {};

TEST_P(MissingSource, SaysSoAndLeavesTheExistingSaveFileAlone) {
    fs::create_directory(folder / "dir");
    // The link target is relative to the folder and is never created, so following the link finds
    // nothing, and the expected sentence is the same as for a missing file.
    fs::create_symlink("none.txt", folder / "dangling");
    const fs::path save = folder.Write("out.html", "old");
    // Taken after the directory, the link and the save file are in place, so any later difference
    // comes from the run.
    const std::string before = folder.Listing();
    const fs::path missing = folder / GetParam().source;

    EXPECT_EQ(Run(missing, save), RunEnd::SourceMissing);
    EXPECT_EQ(Shown(), std::vector<Box>{SourceMissingBox(missing, GetParam().sentence)})
        << "the save path is not looked at";
    EXPECT_EQ(ReadBytes(save), "old");
    EXPECT_EQ(folder.Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(Sources, MissingSource,
                         ::testing::Values(MissingSourceCase{"NoFile", "none.txt"},
                                           MissingSourceCase{"Directory", "dir", texts::kSourceIsAFolder},
                                           MissingSourceCase{"DanglingSymlink", "dangling"}),
                         RowName());

TEST_F(RunOnDisk, CancelKeepsTheExistingSaveFile) {
    const std::string old(5000, 'z');
    const fs::path save = folder.Write("out.html", old);
    answers.answers = {Answer::Cancel};
    EXPECT_EQ(Run(source, save), RunEnd::Cancelled);
    EXPECT_EQ(Shown(), std::vector<Box>{OverwriteBox(save)});
    EXPECT_EQ(ReadBytes(save), old);
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

TEST_F(RunOnDisk, OkReplacesALongerSaveFileWhole) {
    // The old file is much longer than kDocument, so writing over it without cutting it off would
    // leave a tail of z bytes.
    const fs::path save = folder.Write("out.html", std::string(5000, 'z'));
    answers.answers = {Answer::Ok};
    EXPECT_EQ(Run(source, save), RunEnd::Succeeded);
    EXPECT_EQ(Shown(), (std::vector<Box>{OverwriteBox(save), kSucceededBox}));
    EXPECT_EQ(ReadBytes(save), kDocument);
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

TEST_F(RunOnDisk, SecondRunAsksSinceTheSaveFileNowExists) {
    const fs::path save = folder / "out.html";
    EXPECT_EQ(Run(source, save), RunEnd::Succeeded);
    EXPECT_EQ(Run(source, save), RunEnd::Succeeded);
    // The recorder is not cleared between the runs: the first gives one box, the second gives two.
    EXPECT_EQ(Shown(), (std::vector<Box>{kSucceededBox, OverwriteBox(save), kSucceededBox}));
    EXPECT_EQ(ReadBytes(save), kDocument);
}

TEST_F(RunOnDisk, SaveThroughSymlinkWritesItsTarget) {
    const fs::path target = folder.Write("target.html", "old");
    fs::create_symlink("target.html", folder / "link.html");
    EXPECT_EQ(Run(source, folder / "link.html"), RunEnd::Succeeded);
    EXPECT_EQ(Shown(), (std::vector<Box>{OverwriteBox(folder / "link.html"), kSucceededBox}));
    // Putting a new file at the link's own name would also give the right bytes there, but would
    // destroy the link. Hence both the link and its target are checked.
    EXPECT_TRUE(fs::is_symlink(folder / "link.html"));
    EXPECT_EQ(ReadBytes(target), kDocument);
}

// --- File errors -----------------------------------------------------------------------------

struct FileErrorCase {
    const char* name;
    // Sets up the folder and returns the save path.
    std::function<fs::path(const TempFolder&)> save;
    // The directory row is false although the folder exists: a folder is refused without a
    // question.
    bool asked;           // whether the overwrite question comes first (something exists at the path)
    std::string failure;  // what the file error says after the save path
};
void PrintTo(const FileErrorCase& row, std::ostream* out) {
    *out << row.name;
}

class FileErrorAt : public RunOnDisk, public ::testing::WithParamInterface<FileErrorCase> {};

// No answer is scripted, so rows that ask go on past the question and fail only afterwards. The
// save callback has to run before the listing is taken, since it may add a link or a FIFO.
TEST_P(FileErrorAt, SavePathShowsTheFileErrorAndChangesNothing) {
    const fs::path save = GetParam().save(folder);
    const std::string before = folder.Listing();

    EXPECT_EQ(Run(source, save), RunEnd::Failed);

    std::vector<Box> expected;
    if (GetParam().asked) expected.push_back(OverwriteBox(save));
    expected.push_back(FileErrorBox(save, GetParam().failure));
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(ReadBytes(source), kSource);
    EXPECT_EQ(folder.Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    SavePaths, FileErrorAt,
    ::testing::Values(FileErrorCase{"Empty", [](const TempFolder&) { return fs::path(); }, false,
                                    kCreate + "パスが空です。"},
                      FileErrorCase{"Directory", [](const TempFolder& f) { return f.Path(); }, false,
                                    kCreate + "フォルダーです。"},
                      FileErrorCase{"MissingFolder",
                                    [](const TempFolder& f) { return f / "none" / "out.html"; }, false,
                                    kCreate + "ファイルまたはフォルダーがありません。"},
                      FileErrorCase{"SourceItself", [](const TempFolder& f) { return f / "in.txt"; }, true,
                                    kCreate + texts::kIsTheSource},
                      FileErrorCase{"SourceWithDotSpelling",
                                    [](const TempFolder& f) { return f / "." / "in.txt"; }, true,
                                    kCreate + texts::kIsTheSource},
                      FileErrorCase{"SourceHardLink",
                                    [](const TempFolder& f) {
                                        // A hard link is a second name for the same file, with
                                        // nothing to resolve, so comparing paths cannot reveal it;
                                        // the identity of the file has to be compared.
                                        fs::create_hard_link(f / "in.txt", f / "hard.html");
                                        return f / "hard.html";
                                    },
                                    true, kCreate + texts::kIsTheSource},
                      FileErrorCase{"SourceSymlink",
                                    [](const TempFolder& f) {
                                        fs::create_symlink("in.txt", f / "link.html");
                                        return f / "link.html";
                                    },
                                    true, kCreate + texts::kIsTheSource},
                      FileErrorCase{"Fifo",
                                    [](const TempFolder& f) {
                                        // EXPECT is used since ASSERT returns without a value and
                                        // cannot stand in a lambda that returns a path.
                                        EXPECT_EQ(::mkfifo((f / "out.html").c_str(), 0600), 0);
                                        return f / "out.html";
                                    },
                                    true, kCreate + texts::kNotRegular}),
    RowName());

TEST_F(RunOnDisk, SourceHeldByAnotherProcessIsAFileErrorAndNothingIsSaved) {
    FileLockHolder other(source);
    // Without the lock in place the run would simply succeed and the failure would point at the
    // wrong cause.
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(Run(source, folder / "out.html"), RunEnd::Failed);
    EXPECT_EQ(Shown(),
              std::vector<Box>{FileErrorBox(source, "元のファイルを開けません: " + texts::kHeldElsewhere)});
    EXPECT_EQ(folder.Listing(), "in.txt");
}

// A plain open of a FIFO for reading blocks until a writer appears. None does here, so a run that
// opened it that way would hang the test.
TEST_F(RunOnDisk, FifoAtTheSourceIsAFileErrorWithoutWaiting) {
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Run(fifo, folder / "out.html"), RunEnd::Failed);
    EXPECT_EQ(Shown(),
              std::vector<Box>{FileErrorBox(fifo, "元のファイルを開けません: " + texts::kNotRegular)});
    EXPECT_EQ(folder.Listing(), "fifo in.txt");
}

TEST_F(RunOnDisk, SaveFileHeldByAnotherProcessIsAFileErrorAndKept) {
    const fs::path save = folder.Write("out.html", "old");
    FileLockHolder other(save);
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(Run(source, save), RunEnd::Failed);
    // The question comes before the lock is noticed, so both boxes are expected even though the
    // file cannot be replaced.
    EXPECT_EQ(Shown(),
              (std::vector<Box>{OverwriteBox(save), FileErrorBox(save, kCreate + texts::kHeldElsewhere)}));
    EXPECT_EQ(ReadBytes(save), "old");
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

// The file size limit stores part of a write and refuses the rest, as a full disk does.
TEST_F(RunOnDisk, DiskFullDuringTheRunKeepsTheOldSaveFile) {
    const fs::path save = folder.Write("out.html", "old");
    answers.answers = {Answer::Ok};
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write fails with an error the run can report.
    const sighandler_t oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    // The html, head and title lines take 8 + 8 + 22 = 38 bytes, so 40 cuts the document two bytes
    // into its meta line. Only the soft limit is lowered, because an unprivileged process could
    // not raise the hard one again.
    limit.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept and checked only after the limit and the signal handler are restored, so
    // that the checks and the test's own output do not run under the 40-byte limit.
    const RunEnd end = Run(source, save);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(end, RunEnd::Failed);
    EXPECT_EQ(Shown(), (std::vector<Box>{
                           OverwriteBox(save),
                           FileErrorBox(save, "保存ファイルに書き込めません: ファイルが大きすぎます。")}));
    // Ok was answered, yet the old content must survive: agreeing to the overwrite may not cost
    // the old file when the new one cannot be completed.
    EXPECT_EQ(ReadBytes(save), "old");
    EXPECT_EQ(folder.Listing(), "in.txt out.html") << "a partial file was left";
}

}  // namespace
}  // namespace kovrin
