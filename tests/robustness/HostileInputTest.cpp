// Hostile input on real files through the Linux file layer: special files at the source or save
// path (none of them may block the run), and odd names (spaces, a line feed, bytes that are not
// UTF-8, a leading "-", 255-byte names, paths past the system's limit), through the run and
// through kovrin-convert. Each row states how the run ends and what the boxes say; afterwards
// the source and the folder hold exactly what they should.
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "engine/ConversionRun.h"
#include "platform/Files.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

namespace kovrin {
namespace {

namespace texts = testing::texts;

namespace fs = std::filesystem;

const std::string& kSource = kovrin::testing::kExampleSource;
const std::string& kDocument = kovrin::testing::kExampleDocument;

// A socket file at `path`, as a running server leaves one.
bool MakeSocket(const fs::path& path) {
    // Binding creates the file, and closing the descriptor does not remove it, so the path still
    // names a socket after the return although no process listens on it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.native();
    // Equality is refused too, which keeps a terminating zero in the zeroed array: with the 108
    // bytes Linux has, a name of 107 bytes fits and one of 108 does not.
    if (name.size() >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, name.data(), name.size());
    const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

// What is at `path` without following a link: "file", "fifo", "socket", "link", "device",
// "folder" or "missing".
std::string KindAt(const fs::path& path) {
    // lstat looks at the link itself, so a dangling or circular link is reported as "link". With
    // stat, both would come out as "missing".
    struct stat st {};
    // Any failure counts as missing, also one caused by a path that is too long.
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISREG(st.st_mode)) return "file";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISSOCK(st.st_mode)) return "socket";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "device";
    if (S_ISDIR(st.st_mode)) return "folder";
    return "other";
}

// The kinds of box a run can show in these rows; ExpectedText turns each into the exact text for
// the row's paths.
enum class Box { SourceMissing, Overwrite, FileError, Succeeded };

// One special file at one end of the run. A row states both the outcome and the boxes, and what
// must still be at the path afterwards, so a run that replaced a FIFO or a link with a regular
// file would be noticed.
struct SpecialRow {
    std::string name;
    // Makes the thing under test; returns the source and the save path.
    std::function<std::pair<fs::path, fs::path>(const testing::TempFolder&)> setup;
    RunEnd end;
    // In the order shown. Overwrite comes first in the rows where something can be reached at the
    // save path, and the outcome is last.
    std::vector<Box> boxes;
    std::string kindAfter;  // what is at the path under test afterwards
    bool atSave;            // the path under test is the save path (else the source path)
    // Left out by rows without a FileError box, since nothing else reads it.
    std::string failure{};  // what the file error says after the path at fault
};

// GoogleTest finds this function through the row's namespace and prints the name in failure
// messages instead of the object's raw bytes.
void PrintTo(const SpecialRow& row, std::ostream* out) {
    *out << row.name;
}

class SpecialFile : public ::testing::TestWithParam<SpecialRow> {};

// Puts together the full text of one box. For FifoAtSave, the FileError text is the general
// sentence, a line feed, the path ending in /fifo, a colon and a space, and then the row's
// failure.
std::string ExpectedText(Box box, const fs::path& source, const fs::path& save, const SpecialRow& row) {
    switch (box) {
        case Box::SourceMissing:
            return source.native() + texts::kSourceMissing;
        case Box::Overwrite:
            return save.native() + texts::kOverwrite;
        case Box::FileError:
            // One flag decides which path is at fault, so a message that blamed the other file
            // would not match.
            return texts::kFileError + "\n" + (row.atSave ? save : source).native() + ": " + row.failure;
        case Box::Succeeded:
            return texts::kSucceeded;
    }
    // Every enumerator has returned above; this gives the function a value on the remaining path,
    // which the compiler cannot rule out.
    return {};
}

// Every row runs to its end: a FIFO or device that made the run wait would hang the test, and
// ctest's timeout for this suite turns that into a failure.
TEST_P(SpecialFile, EndsWithAClearMessageAndNothingBlocks) {
    const SpecialRow& row = GetParam();
    testing::TempFolder folder;
    // The setup makes its files before the listing is taken, so the special file itself is part of
    // the state the run has to preserve.
    const auto [source, save] = row.setup(folder);
    const std::string listing = folder.Listing();
    const auto files = platform::MakeFileService();
    testing::ScriptedMessages messages;

    // The run gets real files but scripted messages, so the boxes are recorded in messages.shown
    // and no user is needed.
    EXPECT_EQ(RunConversion(source, save, ConversionOptions{}, messages, *files, testing::BytesAsTyped()),
              row.end);

    // Fatal on a mismatch, because the loop below indexes shown by the row's own count.
    ASSERT_EQ(messages.shown.size(), row.boxes.size());
    for (std::size_t i = 0; i < row.boxes.size(); ++i) {
        EXPECT_EQ(messages.shown[i].text, ExpectedText(row.boxes[i], source, save, row)) << "box " << i;
    }
    EXPECT_EQ(KindAt(row.atSave ? save : source), row.kindAfter);
    // The listing is compared only when the run did not succeed, as success adds the page.
    // ReadBytes opens the save path through the link, so in DanglingSymlinkAtSave it reads
    // target.html.
    if (row.end == RunEnd::Succeeded) {
        EXPECT_EQ(testing::ReadBytes(save), kDocument);
    } else {
        EXPECT_EQ(folder.Listing(), listing) << "the run made or removed a file";
    }
    // The guard keeps the test itself from opening a FIFO or an endless device, which would block
    // or never finish. Rows with the special file at the save path have a regular source and are
    // checked here.
    if (KindAt(source) == "file") {
        EXPECT_EQ(testing::ReadBytes(source), kSource);
    }
}

// For rows whose special file is at the save path: the source is an ordinary file with the example
// text, so whatever goes wrong comes from the saving side.
std::pair<fs::path, fs::path> WithSave(const testing::TempFolder& folder, const fs::path& special) {
    return {folder.Write("text.txt", kSource), special};
}
// The counterpart for the source side. Nothing is created at text.html, so no overwrite question
// is expected in these rows.
std::pair<fs::path, fs::path> WithSource(const testing::TempFolder& folder, const fs::path& special) {
    return {special, folder / "text.html"};
}

// The rows are grouped by side, source first and then save. A setup that needs a file makes it in
// the row's own temporary folder, while the device rows name the system's devices directly and add
// nothing to the listing but the source.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpecialFile,
    ::testing::Values(SpecialRow{"FifoAtSource",
                                 [](const auto& f) {
                                     ::mkfifo((f / "fifo").c_str(), 0644);
                                     return WithSource(f, f / "fifo");
                                 },
                                 RunEnd::Failed,
                                 {Box::FileError},
                                 "fifo",
                                 false,
                                 "元のファイルを開けません: " + texts::kNotRegular},
                      SpecialRow{"DevZeroAtSource",
                                 [](const auto& f) { return WithSource(f, "/dev/zero"); },
                                 RunEnd::Failed,
                                 {Box::FileError},
                                 "device",
                                 false,
                                 "元のファイルを開けません: " + texts::kNotRegular},
                      SpecialRow{"DevFullAtSource",
                                 [](const auto& f) { return WithSource(f, "/dev/full"); },
                                 RunEnd::Failed,
                                 {Box::FileError},
                                 "device",
                                 false,
                                 "元のファイルを開けません: " + texts::kNotRegular},
                      SpecialRow{"SocketAtSource",
                                 [](const auto& f) {
                                     MakeSocket(f / "socket");
                                     return WithSource(f, f / "socket");
                                 },
                                 RunEnd::Failed,
                                 {Box::FileError},
                                 "socket",
                                 false,
                                 "元のファイルを開けません: " + texts::kNotRegular},
                      SpecialRow{"DanglingSymlinkAtSource",
                                 [](const auto& f) {
                                     // create_symlink takes the target first and the link second;
                                     // gone.txt is never made, so following link.txt leads nowhere
                                     // and the source counts as missing.
                                     fs::create_symlink(f / "gone.txt", f / "link.txt");
                                     return WithSource(f, f / "link.txt");
                                 },
                                 RunEnd::SourceMissing,
                                 {Box::SourceMissing},
                                 "link",
                                 false},
                      SpecialRow{"SymlinkLoopAtSource",
                                 [](const auto& f) {
                                     // The two links point at each other, a.txt to b.txt and back,
                                     // so following either one fails and no file is ever reached.
                                     // On the source side that counts as missing, not as a file
                                     // error.
                                     fs::create_symlink(f / "b.txt", f / "a.txt");
                                     fs::create_symlink(f / "a.txt", f / "b.txt");
                                     return WithSource(f, f / "a.txt");
                                 },
                                 RunEnd::SourceMissing,
                                 {Box::SourceMissing},
                                 "link",
                                 false},
                      SpecialRow{"FifoAtSave",
                                 [](const auto& f) {
                                     ::mkfifo((f / "fifo").c_str(), 0644);
                                     // A FIFO exists as far as the overwrite question is
                                     // concerned, so the user is asked first and sees the error
                                     // only after agreeing.
                                     return WithSave(f, f / "fifo");
                                 },
                                 RunEnd::Failed,
                                 {Box::Overwrite, Box::FileError},
                                 "fifo",
                                 true,
                                 "保存ファイルを作れません: " + texts::kNotRegular},
                      SpecialRow{"DevZeroAtSave",
                                 [](const auto& f) { return WithSave(f, "/dev/zero"); },
                                 RunEnd::Failed,
                                 {Box::Overwrite, Box::FileError},
                                 "device",
                                 true,
                                 "保存ファイルを作れません: " + texts::kNotRegular},
                      SpecialRow{"DevFullAtSave",
                                 [](const auto& f) { return WithSave(f, "/dev/full"); },
                                 RunEnd::Failed,
                                 {Box::Overwrite, Box::FileError},
                                 "device",
                                 true,
                                 "保存ファイルを作れません: " + texts::kNotRegular},
                      SpecialRow{"SocketAtSave",
                                 [](const auto& f) {
                                     // If no socket could be made, the row would fail on its
                                     // boxes, since nothing would exist at the save path to ask
                                     // about.
                                     MakeSocket(f / "socket");
                                     return WithSave(f, f / "socket");
                                 },
                                 RunEnd::Failed,
                                 {Box::Overwrite, Box::FileError},
                                 "socket",
                                 true,
                                 "保存ファイルを作れません: " + texts::kNotRegular},
                      // Nothing exists at the save path, so nothing is asked; the link's target is written
                      // and the link stays a link.
                      SpecialRow{"DanglingSymlinkAtSave",
                                 [](const auto& f) {
                                     fs::create_symlink(f / "target.html", f / "link.html");
                                     return WithSave(f, f / "link.html");
                                 },
                                 RunEnd::Succeeded,
                                 {Box::Succeeded},
                                 "link",
                                 true},
                      SpecialRow{"DanglingSymlinkIntoAMissingFolderAtSave",
                                 [](const auto& f) {
                                     // Unlike the row before, the link's target cannot be created,
                                     // because its folder is absent too. The run must report that
                                     // and must not make the folder, which the unchanged listing
                                     // confirms.
                                     fs::create_symlink(f / "missing" / "target.html", f / "link.html");
                                     return WithSave(f, f / "link.html");
                                 },
                                 RunEnd::Failed,
                                 {Box::FileError},
                                 "link",
                                 true,
                                 "保存ファイルを作れません: ファイルまたはフォルダーがありません。"},
                      SpecialRow{
                          "SymlinkLoopAtSave",
                          [](const auto& f) {
                              // The same loop as on the source side, but here it ends as a file
                              // error with its own reason. No question is asked, because the path
                              // does not lead to an existing file.
                              fs::create_symlink(f / "b.html", f / "a.html");
                              fs::create_symlink(f / "a.html", f / "b.html");
                              return WithSave(f, f / "a.html");
                          },
                          RunEnd::Failed,
                          {Box::FileError},
                          "link",
                          true,
                          "保存ファイルを作れません: シンボリックリンクが多すぎるか、循環しています。"}),
    testing::RowName{});

// Odd names: the run converts under them, and a box about a path shows its bytes unchanged.
struct NameRow {
    // A pair of names inside the temporary folder. The suite for the command line uses the same
    // type, but there saveName is what the program must propose by itself.
    std::string name;
    std::string sourceName;
    std::string saveName;
    // False marks a save name the file system cannot hold, for which the run must end in a file
    // error.
    bool succeeds;
};

void PrintTo(const NameRow& row, std::ostream* out) {
    *out << row.name;
}

// Each row is paired with a flag that says whether an old save file is there beforehand.
class OddName : public ::testing::TestWithParam<std::tuple<NameRow, bool>> {};

TEST_P(OddName, ConvertsOrFailsCleanlyAndShowsThePathAsIs) {
    const auto& [row, oldSave] = GetParam();
    testing::TempFolder folder;
    const fs::path source = folder.Write(row.sourceName, kSource);
    const fs::path save = folder / row.saveName;
    // For SaveName256Bytes both values of the flag therefore give the same run: no old file and a
    // single box.
    const bool asked = oldSave && row.succeeds;  // a name that cannot exist has no old file
    if (asked) folder.Write(row.saveName, "old page\r\n");
    const std::string listing = folder.Listing();
    const auto files = platform::MakeFileService();
    testing::ScriptedMessages messages;

    const RunEnd end =
        RunConversion(source, save, ConversionOptions{}, messages, *files, testing::BytesAsTyped());

    // One box for the outcome, and one before it if the old file had to be asked about. Being
    // fatal, this also guards front() and back() below.
    ASSERT_EQ(messages.shown.size(), asked ? 2u : 1u);
    if (asked) {
        // The path is compared byte for byte, so a line feed or bytes that are not UTF-8 must
        // reach the box without being escaped or replaced.
        EXPECT_EQ(messages.shown.front().text, save.native() + texts::kOverwrite);
    }
    EXPECT_EQ(testing::ReadBytes(source), kSource);
    if (row.succeeds) {
        EXPECT_EQ(end, RunEnd::Succeeded);
        EXPECT_EQ(testing::ReadBytes(save), kDocument);
    } else {
        EXPECT_EQ(end, RunEnd::Failed);
        // The path in the error is the full save path, not just the name that is one byte too
        // long.
        EXPECT_EQ(messages.shown.back().text, texts::kFileError + "\n" + save.native() +
                                                  ": 保存ファイルを作れません: パスが長すぎます。");
        EXPECT_EQ(folder.Listing(), listing) << "the run made or removed a file";
    }
}

// 251 letters and the 4 bytes of ".txt" make 255, the longest name common Linux file systems
// accept.
const std::string k255 = std::string(251, 'n') + ".txt";

// Seven rows with two values of the flag make 14 tests. With the same 251 letters, ".html" gives
// 256 bytes and fails, while 250 letters give 255 and pass.
INSTANTIATE_TEST_SUITE_P(
    Rows, OddName,
    ::testing::Combine(
        ::testing::Values(NameRow{"Spaces", " two  spaces .txt", " two  spaces .html", true},
                          NameRow{"LineFeed", "line\nfeed.txt", "line\nfeed.html", true},
                          NameRow{"CarriageReturnLineFeed", "cr\r\nlf.txt", "cr\r\nlf.html", true},
                          NameRow{"NotUtf8", "\x82\xa0\xff\xfe.txt", "\x82\xa0\xff\xfe.html", true},
                          NameRow{"LeadingDash", "-n.txt", "-n.html", true},
                          NameRow{"Names255Bytes", k255, std::string(250, 's') + ".html", true},
                          // The proposed save name of a 255-byte source is one byte too long.
                          NameRow{"SaveName256Bytes", k255, std::string(251, 'n') + ".html", false}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<NameRow, bool>>& row) {
        // The parameter is a tuple, so the test name joins both parts, as in LineFeed_OldSaveFile.
        // Without the suffix the two runs of a row would share a name, which GoogleTest does not
        // allow.
        return std::get<0>(row.param).name + (std::get<1>(row.param) ? "_OldSaveFile" : "_NoSaveFile");
    });

// A path longer than the system allows cannot be opened: the source counts as missing, a save
// path that long is a file error, and nothing is made anywhere.
TEST(PathPastTheLimit, SourceIsMissingAndSaidSo) {
    testing::TempFolder folder;
    // The path grows in memory only, by 201 bytes a round, until it is longer than PATH_MAX. The
    // single names stay under 255 bytes, so the total length is the one thing wrong with it.
    fs::path source = folder.Path();
    while (source.native().size() <= PATH_MAX) source /= std::string(200, 'd');
    source /= "text.txt";
    const auto files = platform::MakeFileService();
    testing::ScriptedMessages messages;
    EXPECT_EQ(RunConversion(source, folder / "text.html", ConversionOptions{}, messages, *files,
                            testing::BytesAsTyped()),
              RunEnd::SourceMissing);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, source.native() + texts::kSourceMissing);
    // An empty listing shows that neither the save file nor any of the long path's folders was
    // made.
    EXPECT_EQ(folder.Listing(), "");
}

TEST(PathPastTheLimit, SaveIsAFileErrorAndNothingIsMade) {
    testing::TempFolder folder;
    const fs::path source = folder.Write("text.txt", kSource);
    // Built like the source path above, but now the source is good, so the run gets as far as the
    // save file. What counts as missing there is a file error here.
    fs::path save = folder.Path();
    while (save.native().size() <= PATH_MAX) save /= std::string(200, 'd');
    save /= "text.html";
    const auto files = platform::MakeFileService();
    testing::ScriptedMessages messages;
    EXPECT_EQ(RunConversion(source, save, ConversionOptions{}, messages, *files, testing::BytesAsTyped()),
              RunEnd::Failed);
    // A single box: nothing can exist at such a path, so there is no overwrite question.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              texts::kFileError + "\n" + save.native() + ": 保存ファイルを作れません: パスが長すぎます。");
    // The source is the folder's one entry, so no part of the long path and no leftover of the
    // save file remains.
    EXPECT_EQ(folder.Listing(), "text.txt");
    EXPECT_EQ(testing::ReadBytes(source), kSource);
}

// Files whose size says 0 but that yield text, as the system's own files in /proc do: the page
// holds their text, never nothing with success. An empty file stays an empty text.
struct SaysEmptyRow {
    std::string name;
    // An empty path asks the test to make an empty file of its own; any other is used as it
    // stands.
    fs::path source;
    // Only a beginning, because the rest of a file in /proc differs between machines and runs.
    // Empty means that the page must be empty as well.
    std::string begins;  // what the text read begins with
};

class SaysEmpty : public ::testing::TestWithParam<SaysEmptyRow> {};

TEST_P(SaysEmpty, ThePageHoldsWhatTheFileYields) {
    const SaysEmptyRow& row = GetParam();
    testing::TempFolder folder;
    const fs::path source = row.source.empty() ? folder.Write("empty.txt", "") : row.source;
    // Checks the premise of the suite: if a system reported a real size here, the row would pass
    // without testing anything, so it stops instead.
    ASSERT_EQ(fs::file_size(source), 0u);
    // With header, paragraph and line break markup all off, the page starts directly with the
    // source's text and an empty source gives an empty page. Any markup would break both checks
    // below.
    ConversionOptions bare;
    bare.tagHeader = false;
    bare.tagP = false;
    bare.tagBr = false;
    const auto files = platform::MakeFileService();
    testing::ScriptedMessages messages;
    EXPECT_EQ(RunConversion(source, folder / "page.html", bare, messages, *files, testing::BytesAsTyped()),
              RunEnd::Succeeded);
    const std::string page = testing::ReadBytes(folder / "page.html");
    // substr shortens to what the page has, so a page that is too short fails the comparison
    // rather than throwing.
    EXPECT_EQ(page.substr(0, row.begins.size()), row.begins);
    // Needed for EmptyFile, where the line above compares two empty strings and holds for any
    // page. Here the page itself must be empty; in the other rows it must not be.
    EXPECT_EQ(page.empty(), row.begins.empty());
}

// The two /proc rows and the truly empty file all report size 0, so the size alone cannot tell
// them apart; only reading can.
INSTANTIATE_TEST_SUITE_P(Rows, SaysEmpty,
                         ::testing::Values(SaysEmptyRow{"ProcessStatus", "/proc/self/status", "Name:\t"},
                                           SaysEmptyRow{"ProcessorInformation", "/proc/cpuinfo", "processor"},
                                           SaysEmptyRow{"EmptyFile", "", ""}),
                         testing::RowName{});

// The same odd names given to kovrin-convert as a user types them, relative to the current
// folder: "--" ends the options, so a name with a leading "-" is a source like any other.
class OddNameOnTheCommandLine : public ::testing::TestWithParam<NameRow> {};

// Gives the program a source name and no save path, then looks for the page under the name it
// should have derived: "-n.txt" must lead to "-n.html" in the same folder.
TEST_P(OddNameOnTheCommandLine, ConvertsToTheProposedSaveFile) {
    const NameRow& row = GetParam();
    testing::TempFolder folder;
    folder.Write(row.sourceName, kSource);
    // The current folder belongs to the whole process, so it is remembered here and put back
    // before the checks. Later tests would otherwise start in a folder that has been removed.
    const fs::path before = fs::current_path();
    fs::current_path(folder.Path());
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    // The name is given without its folder, so a leading dash really is the first character of the
    // argument. Without "--" before it, "-n.txt" could be taken for an option.
    const std::vector<std::string> args{"--", row.sourceName};
    const int status = cli::Main(args, in, false, out, err);
    fs::current_path(before);

    // On a failure the program's own error output is added to the test's message.
    EXPECT_EQ(status, cli::kAllConverted) << err.str();
    // The page is compared with an expected document of its own, not with the kDocument used for
    // the runs above. The path is spelled out in full because the current folder has been changed
    // back.
    EXPECT_EQ(testing::ReadBytes(folder / row.saveName), testing::kCommandLineExampleDocument);
    EXPECT_EQ(testing::ReadBytes(folder / row.sourceName), kSource);
}

// Four of the odd names, each of which must convert; this suite does not read the succeeds field.
INSTANTIATE_TEST_SUITE_P(Rows, OddNameOnTheCommandLine,
                         ::testing::Values(NameRow{"Spaces", " two  spaces .txt", " two  spaces .html", true},
                                           NameRow{"LineFeed", "line\nfeed.txt", "line\nfeed.html", true},
                                           NameRow{"NotUtf8", "\x82\xa0\xff\xfe.txt", "\x82\xa0\xff\xfe.html",
                                                   true},
                                           NameRow{"LeadingDash", "-n.txt", "-n.html", true}),
                         testing::RowName{});

}  // namespace
}  // namespace kovrin
