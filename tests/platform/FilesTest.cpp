/*
 * Tests the POSIX file service on real files in a temporary folder: which paths count as existing,
 * which can be opened for reading, which save paths Create refuses, and how a document gets from
 * Write through Commit to its name. Several suites are tables, where a row's function prepares the
 * folder and returns the path, and one test body checks the outcome. The fixtures share a folder
 * holding in.txt and a file service, and the saving tests follow the order Create, Write, Commit,
 * drop, with checks between the steps. The later tests limit the file size or act without the
 * right to add files to a folder, and follow what becomes of the old content and its backup.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/platform/FilesFixture.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"

namespace kovrin::platform {
namespace {

namespace fs = std::filesystem;
using kovrin::testing::FileLockHolder;
using kovrin::testing::ListFolder;
using kovrin::testing::ReadBytes;
using kovrin::testing::TempFolder;
using testing::Files;
using testing::kSource;
using testing::ReadAll;
using testing::Saving;
using testing::Write;
using testing::WriteManyBuffers;

// Uses lstat, so a symbolic link would be described itself and not followed. If the call fails,
// the expectation records it and the caller gets the zeroed struct, whose mode and inode are 0,
// instead of leftover memory.
struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// --- Existence -------------------------------------------------------------------------------

struct ExistsCase {
    const char* name;
    std::function<fs::path(const TempFolder&)> make;  // the path to test, after setting it up
    bool exists;
};
// googletest finds this by argument-dependent lookup and prints the row's name in a failure
// message. Without it a failure would show the struct as raw bytes.
void PrintTo(const ExistsCase& row, std::ostream* out) {
    *out << row.name;
}

// WithParamInterface adds GetParam() to the Files fixture. TestWithParam would bring in a second
// ::testing::Test base beside the one that Files already has.
class Exists : public Files, public ::testing::WithParamInterface<ExistsCase> {};

// The row's make runs as the argument of FileExists, so the folder is set up before the path is
// looked at. Expected true are also a FIFO and a device: being a directory, or missing, is what
// gives false.
TEST_P(Exists, OnlyWhatIsNotADirectory) {
    EXPECT_EQ(files->FileExists(GetParam().make(folder)), GetParam().exists);
}

// The lambdas are stored here and run later in the test body, since no fixture, and so no folder,
// exists yet when the rows are built.
INSTANTIATE_TEST_SUITE_P(
    Paths, Exists,
    ::testing::Values(
        ExistsCase{"RegularFile", [](const TempFolder& f) { return f / "in.txt"; }, true},
        ExistsCase{"EmptyFile", [](const TempFolder& f) { return f.Write("empty.txt", ""); }, true},
        ExistsCase{"Missing", [](const TempFolder& f) { return f / "none.txt"; }, false},
        ExistsCase{"EmptyPath", [](const TempFolder&) { return fs::path(); }, false},
        ExistsCase{"Directory", [](const TempFolder& f) { return f.Path(); }, false},
        ExistsCase{"DirectoryWithSlash", [](const TempFolder& f) { return f.Path() / ""; }, false},
        ExistsCase{"FileWithSlash", [](const TempFolder& f) { return f / "in.txt/"; }, false},
        ExistsCase{"SymlinkToFile",
                   [](const TempFolder& f) {
                       // A relative target is resolved from the folder that holds the link, so
                       // this leads to in.txt whatever the working directory is.
                       fs::create_symlink("in.txt", f / "link");
                       return f / "link";
                   },
                   true},
        ExistsCase{"DanglingSymlink",
                   [](const TempFolder& f) {
                       // The target is not created, so the link itself exists but leads to
                       // nothing. The row expects false, which shows that FileExists judges the
                       // target and not the link.
                       fs::create_symlink("none.txt", f / "link");
                       return f / "link";
                   },
                   false},
        ExistsCase{"SymlinkToDirectory",
                   [](const TempFolder& f) {
                       // The target "." is the folder that holds the link, so following the link
                       // ends at a directory.
                       fs::create_symlink(".", f / "link");
                       return f / "link";
                   },
                   false},
        ExistsCase{"Fifo",
                   [](const TempFolder& f) {
                       // EXPECT and not ASSERT: a failing ASSERT returns without a value, which
                       // does not compile in a function that returns a path.
                       EXPECT_EQ(::mkfifo((f / "fifo").c_str(), 0600), 0);
                       return f / "fifo";
                   },
                   true},
        ExistsCase{"Device", [](const TempFolder&) { return fs::path("/dev/null"); }, true}),
    kovrin::testing::RowName());

// --- Reading the source ----------------------------------------------------------------------

TEST_F(Files, SourceLengthBeyondFourGigabytes) {
    // Sparse: the file takes no room on the disk.
    const fs::path big = folder.Write("big.txt", "");
    // The value is 4294967299. A length cut to 32 bits would come out as 3, so the check on
    // Length() tells the two apart.
    constexpr std::int64_t kLength = (std::int64_t{1} << 32) + 3;
    // Growing a file this way adds bytes that read as zero, which the last check of this test
    // relies on.
    fs::resize_file(big, static_cast<std::uintmax_t>(kLength));
    auto file = files->OpenRead(big);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Length(), kLength);
    // Filled with 'x' so that the zero bytes read from the file can be told from bytes that ReadAt
    // left alone.
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // The offset is 4294967297, two bytes before the end. Of the 8 bytes asked for, 2 are there,
    // and a read that meets the end returns that smaller count, not a failure.
    EXPECT_EQ(file->ReadAt(kLength - 2, buffer, 8), 2);
    // The length is given because the text begins with zero bytes, where a plain literal would end
    // at once. The third character must still be 'x': nothing was stored past the 2 bytes
    // reported.
    EXPECT_EQ(std::string(buffer, 3), std::string("\0\0x", 3));
}

// An open source shuts out every further opening tried here, even from the same process. A lock
// owned by the process, as classic fcntl record locks are, would let the second opening through.
TEST_F(Files, OpeningTwiceInOneProcessFailsUntilReleased) {
    auto first = files->OpenRead(source);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(files->OpenRead(source), nullptr);
    // The hold must go with the file and not with the path text: the link has another name but
    // leads to the same file.
    fs::create_symlink("in.txt", folder / "link");
    EXPECT_EQ(files->OpenRead(folder / "link"), nullptr) << "by another name";
    // A second service object shows that the refusal does not rest on a list of open files kept
    // inside one service.
    EXPECT_EQ(MakeFileService()->OpenRead(source), nullptr) << "by another service";
    // Dropping the object is what releases the file. The opening after it proves that the refusals
    // came from the hold and not from the file itself.
    first.reset();
    EXPECT_NE(files->OpenRead(source), nullptr);
}

// A row has no field for the outcome, since each one expects nullptr.
struct NotReadableCase {
    const char* name;
    std::function<fs::path(const TempFolder&)> make;
};
void PrintTo(const NotReadableCase& row, std::ostream* out) {
    *out << row.name;
}

class NotReadable : public Files, public ::testing::WithParamInterface<NotReadableCase> {};

// A FIFO without a writer would block an ordinary open: the test would hang, not fail.
TEST_P(NotReadable, OpenReadFailsAtOnce) {
    EXPECT_EQ(files->OpenRead(GetParam().make(folder)), nullptr);
}

// The rows Fifo and Device are also in the Exists table, with true there: such a path exists, yet
// it is refused as a source.
INSTANTIATE_TEST_SUITE_P(
    Paths, NotReadable,
    ::testing::Values(NotReadableCase{"EmptyPath", [](const TempFolder&) { return fs::path(); }},
                      NotReadableCase{"Missing", [](const TempFolder& f) { return f / "none.txt"; }},
                      NotReadableCase{"Directory", [](const TempFolder& f) { return f.Path(); }},
                      NotReadableCase{"DanglingSymlink",
                                      [](const TempFolder& f) {
                                          fs::create_symlink("none.txt", f / "link");
                                          return f / "link";
                                      }},
                      NotReadableCase{"Fifo",
                                      [](const TempFolder& f) {
                                          // No process opens the other end, so an ordinary
                                          // blocking open for reading would wait here for a
                                          // writer.
                                          EXPECT_EQ(::mkfifo((f / "fifo").c_str(), 0600), 0);
                                          return f / "fifo";
                                      }},
                      NotReadableCase{"Device", [](const TempFolder&) { return fs::path("/dev/null"); }}),
    kovrin::testing::RowName());

// --- Refusals of Create ----------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // Sets up what the row needs in the folder and returns the save path.
    std::function<fs::path(const TempFolder&)> make;
};
// Gives the row's name in failure messages, as for the tables above.
void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class Refusal : public Files, public ::testing::WithParamInterface<RefusalCase> {};

// One body serves all rows: after a refused Create the open source still reads, in.txt has its
// bytes and the folder has the same names as before.
TEST_P(Refusal, CreatesAndChangesNothing) {
    // The row's setup must come before the listing is taken, or the links and files it makes would
    // look like changes made by Create.
    const fs::path save = GetParam().make(folder);
    const std::string before = folder.Listing();
    // Create takes the open source besides the path. Many rows are another way to write or reach
    // that same file, which a save would destroy while it is being read.
    auto file = files->OpenRead(source);
    ASSERT_NE(file, nullptr);

    EXPECT_EQ(files->Create(save, *file), nullptr);

    // Read through the object that was open during the refused call, which shows that Create
    // neither emptied the source nor closed it.
    EXPECT_EQ(ReadAll(*file), kSource);
    file.reset();
    EXPECT_EQ(ReadBytes(source), kSource);
    // The same names as before mean that no temporary file and no save file was left by the
    // refusal.
    EXPECT_EQ(folder.Listing(), before);
}

// The target is stored as given, so a relative one counts from the folder and need not exist yet.
// The link's own path is returned, so that a row can use it or go on from it, as in Symlink(f,
// ".", "same") / "in.txt".
fs::path Symlink(const TempFolder& f, const fs::path& target, const char* name) {
    fs::create_symlink(target, f / name);
    return f / name;
}

INSTANTIATE_TEST_SUITE_P(
    SavePaths, Refusal,
    ::testing::Values(
        RefusalCase{"EmptyPath", [](const TempFolder&) { return fs::path(); }},
        RefusalCase{"Directory", [](const TempFolder& f) { return f.Path(); }},
        RefusalCase{"DirectoryWithSlash", [](const TempFolder& f) { return f.Path() / ""; }},
        RefusalCase{"MissingFolder", [](const TempFolder& f) { return f / "none" / "out.html"; }},
        RefusalCase{"FileAsFolder", [](const TempFolder& f) { return f / "in.txt" / "out.html"; }},
        RefusalCase{"SourceItself", [](const TempFolder& f) { return f / "in.txt"; }},
        RefusalCase{"SourceWithDotSpelling", [](const TempFolder& f) { return f / "." / "in.txt"; }},
        RefusalCase{"SourceThroughParentFolder",
                    [](const TempFolder& f) { return f / ".." / f.Path().filename() / "in.txt"; }},
        RefusalCase{"SourceHardLink",
                    [](const TempFolder& f) {
                        // Resolving links and dots does not lead from hard.html to in.txt, as both
                        // are equal names of one file. What shows it is the file's identity, its
                        // device and inode number.
                        fs::create_hard_link(f / "in.txt", f / "hard.html");
                        return f / "hard.html";
                    }},
        RefusalCase{"SourceAbsoluteSymlink",
                    [](const TempFolder& f) { return Symlink(f, f / "in.txt", "abs.html"); }},
        RefusalCase{"SourceRelativeSymlink",
                    [](const TempFolder& f) { return Symlink(f, "in.txt", "rel.html"); }},
        RefusalCase{"SourceThroughSymlinkChain",
                    [](const TempFolder& f) {
                        // Two hops, second.html to first to in.txt: looking at one link alone
                        // would find the name "first" and miss the source behind it.
                        Symlink(f, "in.txt", "first");
                        return Symlink(f, "first", "second.html");
                    }},
        RefusalCase{"SourceThroughSymlinkedFolder",
                    [](const TempFolder& f) { return Symlink(f, ".", "same") / "in.txt"; }},
        RefusalCase{"SymlinkLoop",
                    [](const TempFolder& f) {
                        // loop-a can be made first because a link's target need not exist. Once
                        // both are there, each leads to the other and the path never ends at a
                        // file, so the lookup has to fail instead of going round.
                        Symlink(f, "loop-b", "loop-a");
                        return Symlink(f, "loop-a", "loop-b");
                    }},
        RefusalCase{"SymlinkToDirectory", [](const TempFolder& f) { return Symlink(f, ".", "dir"); }},
        RefusalCase{"SymlinkIntoMissingFolder",
                    [](const TempFolder& f) { return Symlink(f, "none/out.html", "link.html"); }},
        RefusalCase{"Fifo",
                    [](const TempFolder& f) {
                        // The FIFO takes the save name itself, so Create meets something that
                        // exists and is no regular file, and must neither open it for writing nor
                        // replace it.
                        EXPECT_EQ(::mkfifo((f / "out.html").c_str(), 0600), 0);
                        return f / "out.html";
                    }},
        RefusalCase{"Device", [](const TempFolder&) { return fs::path("/dev/null"); }}),
    kovrin::testing::RowName());

TEST_F(Files, SaveFileHeldByAnotherProcessIsRefusedAndKept) {
    const fs::path save = folder.Write("out.html", "old");
    auto file = files->OpenRead(source);
    ASSERT_NE(file, nullptr);
    FileLockHolder other(save);
    // Without the hold Create would be expected to succeed, so the refusal below would say nothing
    // about locking.
    ASSERT_TRUE(other.Held());

    EXPECT_EQ(files->Create(save, *file), nullptr);
    // Read while the other holder still has the file: the hold keeps Create out but does not stop
    // a plain read here.
    EXPECT_EQ(ReadBytes(save), "old");
    EXPECT_EQ(folder.Listing(), "in.txt out.html");

    // With the hold gone, the very same call succeeds, so the hold was the reason for the refusal.
    // The new save is dropped at once, uncommitted.
    other.Release();
    EXPECT_NE(files->Create(save, *file), nullptr);
}

// The existing save file is held from Create on, not just during Commit, so that two runs cannot
// work on one save path.
TEST_F(Files, ExistingSaveFileIsHeldUntilTheSaveFileIsDropped) {
    const fs::path save = folder.Write("out.html", "old");
    auto file = files->OpenRead(source);
    ASSERT_NE(file, nullptr);
    auto saved = files->Create(save, *file);
    ASSERT_NE(saved, nullptr);

    // The holder is a temporary that tries for the file and is gone at the end of the statement,
    // so the attempt cannot disturb the openings below.
    EXPECT_FALSE(FileLockHolder(save).Held());
    EXPECT_EQ(files->Create(save, *file), nullptr) << "a second run";
    EXPECT_EQ(files->OpenRead(save), nullptr) << "a run that reads it";

    // Nothing was written or committed, so dropping the object is what gives the file up.
    saved.reset();
    EXPECT_TRUE(FileLockHolder(save).Held());
}

// --- Writing and putting in place ------------------------------------------------------------

TEST_F(Saving, DocumentOfManyBuffersArrivesWholeAndInOrder) {
    folder.Write("out.html", "old");
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    // The helper returns the text it wrote, which is compared with the file once the save is done.
    const std::string document = WriteManyBuffers(*save);
    EXPECT_EQ(ReadBytes(folder / "out.html"), "old") << "replaced before Commit";
    EXPECT_TRUE(save->Commit());
    save.reset();
    // EXPECT_TRUE on the comparison instead of EXPECT_EQ, so that a failure does not print the
    // whole document twice.
    EXPECT_TRUE(ReadBytes(folder / "out.html") == document);
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

TEST_F(Saving, NewFileAppearsOnlyAtCommitWithModeFromUmask) {
    // The mask is put back right after Create, although the name appears later at Commit, so the
    // mode has to be settled in Create. It is restored before the ASSERT, which could return early
    // and leave the changed mask to later tests.
    const mode_t oldMask = ::umask(027);
    auto save = Create(folder / "out.html");
    ::umask(oldMask);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(Write(*save, "<html>"), 6);
    // An empty write reports 0 bytes, which must stay distinct from the -1 of a failure and must
    // not spoil the writes that follow.
    EXPECT_EQ(Write(*save, ""), 0);
    EXPECT_EQ(Write(*save, "</html>"), 7);
    EXPECT_FALSE(fs::exists(folder / "out.html")) << "visible before Commit";

    EXPECT_TRUE(save->Commit());
    EXPECT_EQ(ReadBytes(folder / "out.html"), "<html></html>");
    // 0666 without the bits of 027 is 0640. The mask 07777 drops the file type from st_mode and
    // keeps the permission, set-id and sticky bits.
    EXPECT_EQ(StatOf(folder / "out.html").st_mode & 07777, 0640u);
    EXPECT_EQ(folder.Listing(), "in.txt out.html") << "a temporary file was left";

    // A committed save takes no more bytes and no second Commit. The last check shows that neither
    // attempt, nor dropping the object, touches the finished file.
    EXPECT_EQ(Write(*save, "x"), -1) << "written after Commit";
    EXPECT_FALSE(save->Commit()) << "committed twice";
    save.reset();
    EXPECT_EQ(ReadBytes(folder / "out.html"), "<html></html>");
}

TEST_F(Saving, ExistingLongerFileIsReplacedWholeAndKeptUntilCommit) {
    // 10000 old bytes against 3 new ones: writing over the start without cutting the file would
    // leave 9997 old bytes behind the new text.
    const std::string old(10000, 'z');
    folder.Write("out.html", old);
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(Write(*save, "new"), 3);
    EXPECT_EQ(ReadBytes(folder / "out.html"), old) << "changed before Commit";

    EXPECT_TRUE(save->Commit());
    save.reset();
    EXPECT_EQ(ReadBytes(folder / "out.html"), "new");
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

TEST_F(Saving, ReplacingLeavesOtherLinksToTheOldFileWithItsContent) {
    folder.Write("out.html", "old");
    // Gives the old file a second name. Putting a new file in place moves just the name out.html,
    // while rewriting the old file would change what other.html shows too.
    ASSERT_EQ(::link((folder / "out.html").c_str(), (folder / "other.html").c_str()), 0);
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(Write(*save, "new"), 3);
    EXPECT_TRUE(save->Commit());
    save.reset();
    EXPECT_EQ(ReadBytes(folder / "out.html"), "new");
    EXPECT_EQ(ReadBytes(folder / "other.html"), "old");
    EXPECT_EQ(folder.Listing(), "in.txt other.html out.html") << "the old file was left under another name";
}

// What became of the save path between Create and Commit.
struct ChangedTargetCase {
    const char* name;
    // A plain function pointer is enough, as the rows' lambdas capture nothing. It gets the save
    // path and alters what is there.
    void (*change)(const fs::path& out);
    bool committed;
    // The names expected in the folder afterwards. A folder called out.html is listed like a file
    // of that name, so this column rules out leftovers but does not tell which of the two is
    // there.
    const char* listing;
};
void PrintTo(const ChangedTargetCase& row, std::ostream* out) {
    *out << row.name;
}

class ChangedTarget : public Saving, public ::testing::WithParamInterface<ChangedTargetCase> {};

TEST_P(ChangedTarget, CommitPutsTheDocumentThereOrFailsCleanly) {
    folder.Write("out.html", "old");
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(Write(*save, "new"), 3);
    // The change comes after Create has taken the old file and the text is written, so Commit is
    // the first step that can notice it.
    GetParam().change(folder / "out.html");
    EXPECT_EQ(save->Commit(), GetParam().committed);
    save.reset();
    // In the failing row out.html is a folder by now and has no content to compare.
    if (GetParam().committed) {
        EXPECT_EQ(ReadBytes(folder / "out.html"), "new");
    }
    EXPECT_EQ(folder.Listing(), GetParam().listing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedTarget,
    ::testing::Values(ChangedTargetCase{"Removed", [](const fs::path& out) { fs::remove(out); }, true,
                                        "in.txt out.html"},
                      ChangedTargetCase{"ReplacedByAnotherFile",
                                        [](const fs::path& out) {
                                            // The name now leads to a file that Create never saw.
                                            // The row still expects Commit to succeed, so that
                                            // file is replaced as the old one would have been.
                                            fs::remove(out);
                                            std::ofstream(out) << "someone else's";
                                        },
                                        true, "in.txt out.html"},
                      ChangedTargetCase{"ReplacedByAFolder",
                                        [](const fs::path& out) {
                                            // A file cannot be renamed over a folder, so Commit
                                            // has to fail, and the listing shows that it took its
                                            // temporary file away.
                                            fs::remove(out);
                                            fs::create_directory(out);
                                            std::ofstream(out / "inside") << "x";
                                        },
                                        false, "in.txt out.html"}),
    [](const ::testing::TestParamInfo<ChangedTargetCase>& row) { return std::string(row.param.name); });

class KeepsMode : public Saving, public ::testing::WithParamInterface<mode_t> {};

TEST_P(KeepsMode, ReplacedFileKeepsItsPermissionBits) {
    const fs::path out = folder.Write("out.html", "old");
    // The mode is set with chmod because the mode given at creation would pass through the umask
    // and could lose bits.
    ASSERT_EQ(::chmod(out.c_str(), GetParam()), 0);
    auto save = Create(out);
    ASSERT_NE(save, nullptr);
    Write(*save, "new");
    EXPECT_TRUE(save->Commit());
    EXPECT_EQ(ReadBytes(out), "new");
    EXPECT_EQ(StatOf(out).st_mode & 07777, GetParam());
}

// 0666 has write bits that a umask of 022 would strip and 0751 has execute bits that a new file
// does not usually get, so the old file's mode must be carried over on purpose.
INSTANTIATE_TEST_SUITE_P(Modes, KeepsMode, ::testing::Values(0600, 0640, 0604, 0751, 0666),
                         [](const auto& row) {
                             // Spells the mode in octal digits, since test names take letters and
                             // digits. 0751 is 489: 489 / 64 is 7, 489 / 8 % 8 is 5 and 489 % 8 is
                             // 1, which gives "Mode0751".
                             return "Mode0" + std::to_string(row.param / 64) +
                                    std::to_string(row.param / 8 % 8) + std::to_string(row.param % 8);
                         });

struct LinkCase {
    const char* name;
    const char* linkTarget;  // as written into the link, from the folder
    const char* finalFile;   // the file that receives the content, from the folder
    // With false the link dangles when Create is called, and the save has to make the file it
    // names.
    bool targetExists;
};
void PrintTo(const LinkCase& row, std::ostream* out) {
    *out << row.name;
}

class ThroughSymlink : public Saving, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ThroughSymlink, LinkStaysAndItsTargetGetsTheContent) {
    fs::create_directory(folder / "real");
    // hop leads to real, so hop/out.html and real/out.html are one file, and the link's path
    // passes through a second link. All rows get both entries, which lets one expected listing
    // serve them all.
    fs::create_symlink("real", folder / "hop");
    if (GetParam().targetExists) folder.Write(GetParam().finalFile, "old old old");
    fs::create_symlink(GetParam().linkTarget, folder / "link.html");

    auto save = Create(folder / "link.html");
    ASSERT_NE(save, nullptr);
    Write(*save, "new");
    EXPECT_TRUE(save->Commit());
    save.reset();

    EXPECT_TRUE(fs::is_symlink(folder / "link.html"));
    // The text inside the link must be as it was written: neither resolved to the final file nor
    // replaced by a regular file.
    EXPECT_EQ(fs::read_symlink(folder / "link.html"), GetParam().linkTarget);
    EXPECT_EQ(ReadBytes(folder / GetParam().finalFile), "new");
    EXPECT_EQ(folder.Listing(), "hop in.txt link.html real");
    // The folder of the link and the folder of the target are both listed, since a temporary file
    // could have been left in either.
    EXPECT_EQ(ListFolder(folder / "real"), "out.html");
}

INSTANTIATE_TEST_SUITE_P(
    Links, ThroughSymlink,
    ::testing::Values(LinkCase{"Relative", "real/out.html", "real/out.html", true},
                      LinkCase{"ThroughLinkedFolder", "hop/out.html", "real/out.html", true},
                      LinkCase{"DanglingGetsItsTargetMade", "real/out.html", "real/out.html", false}),
    kovrin::testing::RowName());

// chain.html leads to abs.html and that to target.html. A save that stopped at the first hop would
// replace abs.html by a file, so both links are read back.
TEST_F(Saving, AbsoluteSymlinkAndChainKeepPointingAtTheTarget) {
    const fs::path target = folder.Write("target.html", "old");
    fs::create_symlink(target, folder / "abs.html");
    fs::create_symlink("abs.html", folder / "chain.html");
    auto save = Create(folder / "chain.html");
    ASSERT_NE(save, nullptr);
    Write(*save, "new");
    EXPECT_TRUE(save->Commit());
    EXPECT_EQ(fs::read_symlink(folder / "chain.html"), "abs.html");
    EXPECT_EQ(fs::read_symlink(folder / "abs.html"), target);
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(folder.Listing(), "abs.html chain.html in.txt target.html");
}

TEST_F(Saving, CommitThatCannotPutTheFileInPlaceFailsAndLeavesNoTemporaryFile) {
    const fs::path out = folder.Write("out.html", "old");
    auto save = Create(out);
    ASSERT_NE(save, nullptr);
    Write(*save, "new");
    // Something else takes the name meanwhile: a folder that is not empty cannot be replaced.
    fs::remove(out);
    fs::create_directory(out);
    // Content inside the folder shows afterwards that the failed Commit did not clear the way by
    // deleting what it found.
    folder.Write("out.html/keep", "k");

    EXPECT_FALSE(save->Commit());
    save.reset();
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
    EXPECT_EQ(ReadBytes(out / "keep"), "k");
}

// The file size limit makes the system store part of a write and refuse the rest, as a full disk
// does; the signal it would send is ignored so that the write reports the failure instead.
class FileSizeLimit {
public:
    // The current limit and signal handling are saved first for the destructor. Only the soft
    // limit is lowered, because an unprivileged process could not raise a lowered hard limit
    // again. The limit counts for whatever files the process writes, so keep the guard's scope
    // short.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit goes back before the signal does, so at no moment is the low limit in force while
    // SIGXFSZ could end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldSignal_);
    }
    // A copy would put the old settings back when it is destroyed, while the first object still
    // counts on the limit.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Tests must check this first: if the limit could not be set, the writes would succeed and the
    // expected counts would be wrong.
    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    sighandler_t oldSignal_ = SIG_DFL;
    bool ok_ = false;
};

TEST_F(Saving, RunningOutOfRoomFailsTheSaveAndLeavesNothing) {
    // Once a write has come up short, the file stays failed: no later write or commit succeeds.
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    {
        // The limit is 10 bytes. The first write stores 7, the second asks for 9 and finds room
        // for 3, and the third finds none and returns -1.
        FileSizeLimit limit(10);
        ASSERT_TRUE(limit.Ok());
        EXPECT_EQ(Write(*save, "0123456"), 7);
        EXPECT_EQ(Write(*save, "789abcdef"), 3) << "only what fits below the limit is stored";
        EXPECT_EQ(Write(*save, "x"), -1);
        EXPECT_FALSE(save->Commit()) << "the bytes past the limit were never stored";
    }
    // Dropping the failed save must remove its unfinished file. The limit is already lifted here,
    // as its block has ended.
    save.reset();
    EXPECT_EQ(folder.Listing(), "in.txt") << "an uncommitted file was left";
}

TEST_F(Saving, LargeWriteThatRunsOutOfRoomReportsWhatWasStored) {
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    {
        // The limit is 1048576 bytes and the write is 100 bytes longer. The count returned must be
        // the bytes that were stored, not -1 and not the full size.
        FileSizeLimit limit(1 << 20);
        ASSERT_TRUE(limit.Ok());
        const std::string large((1 << 20) + 100, 'x');
        EXPECT_EQ(save->Write(large.data(), static_cast<std::int64_t>(large.size())), 1 << 20);
        EXPECT_EQ(Write(*save, "y"), -1) << "a file that lost bytes takes no more";
        EXPECT_FALSE(save->Commit());
    }
    save.reset();
    EXPECT_EQ(folder.Listing(), "in.txt") << "an uncommitted file was left";
}

// --- Replacing in place where no new file can be made ---------------------------------------

// Takes away the right to make files in `folder` while leaving its files writable. Root may write
// anywhere, so as root the test acts as an unprivileged user for a while.
class NoNewFilesIn {
public:
    // Mode 0555 lets a folder be listed and entered but takes no new names. Files already in it
    // stay writable by their own modes, which is the case these tests need.
    NoNewFilesIn(const TempFolder& top, const fs::path& folder) {
        ::chmod(folder.c_str(), 0555);
        // For a user other than root the mode alone is enough, so no change of user is needed.
        if (::geteuid() != 0) {
            ok_ = true;
            return;
        }
        ::chmod(top.Path().c_str(), 0755);  // let the other user through to the folder
        // The group has to change first: once the effective user is unprivileged, the process may
        // no longer set its group. If that fails, the user is left alone and Ok() tells the test
        // to skip.
        ok_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~NoNewFilesIn() {
        // Asks for the real user, which stays 0 while the effective one is changed. geteuid()
        // would give 65534 here, and the process would not go back to root.
        if (::getuid() == 0) {
            // The user comes back before the group, since setting the group needs root's rights
            // again. Going on as the wrong user would make later tests fail in misleading ways, so
            // a failure ends the program.
            if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
        }
    }
    NoNewFilesIn(const NoNewFilesIn&) = delete;
    NoNewFilesIn& operator=(const NoNewFilesIn&) = delete;
    bool Ok() const { return ok_; }

private:
    // Used as the group id as well as the user id.
    static constexpr uid_t kNobody = 65534;
    bool ok_ = false;
};

// The user's state folder, where a backup goes that cannot be made beside its file, is one of
// the test's own that the unprivileged user may write.
class InPlace : public Files {
protected:
    fs::path locked;  // the folder where no file can be made
    fs::path out;
    fs::path state;
    fs::path backups;  // where the backups of files in `locked` go

    void SetUp() override {
        // The base fixture goes first, as the lines after it work on its folder and source file.
        // The source then gets mode 0644 so that the unprivileged user can read it.
        Files::SetUp();
        ::chmod(source.c_str(), 0644);
        locked = folder / "locked";
        fs::create_directory(locked);
        out = locked / "out.html";
        state = folder / "state";
        fs::create_directory(state);
        ::chmod(state.c_str(), 0777);
        // Just the path is set here. The folders below state are not made by the fixture, so a
        // backup found there shows that the service made them.
        backups = state / "kovrin" / "backup";
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    }

    // The variable belongs to the whole process, so a later test would otherwise look for its
    // backups in this test's folder.
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    // Call this before NoNewFilesIn, while a file can still be made in the locked folder. The mode
    // is set by chmod so that the umask does not narrow it.
    void WriteOut(const std::string& bytes, mode_t mode) {
        folder.Write("locked/out.html", bytes);
        ASSERT_EQ(::chmod(out.c_str(), mode), 0);
    }
};

TEST_F(InPlace, WritableSaveFileIsEmptiedAndWrittenInPlace) {
    WriteOut(std::string(500, 'z'), 0666);
    // Kept from before the save: the same inode number at the end proves that the bytes went into
    // the old file, and it is also part of the backup's name.
    const ino_t inode = StatOf(out).st_ino;
    std::string document;
    {
        NoNewFilesIn noNewFiles(folder, locked);
        if (!noNewFiles.Ok()) GTEST_SKIP() << "cannot act as an unprivileged user here";
        auto file = files->OpenRead(source);
        ASSERT_NE(file, nullptr);
        auto save = files->Create(out, *file);
        ASSERT_NE(save, nullptr);
        EXPECT_FALSE(FileLockHolder(out).Held()) << "the save file is not held";
        // Before a byte is written, the old content is kept in the state folder, for this user alone.
        const std::string copy =
            "out.html." + std::to_string(StatOf(out).st_dev) + "-" + std::to_string(inode) + ".kovrin-backup";
        EXPECT_EQ(ListFolder(backups), copy);
        EXPECT_EQ(ReadBytes(backups / copy), std::string(500, 'z'));
        EXPECT_EQ(StatOf(backups / copy).st_mode & 07777, 0600u);
        // The backup is checked before this line, since writing is what destroys the old content
        // in the file itself.
        document = WriteManyBuffers(*save);
        EXPECT_TRUE(save->Commit());
    }
    EXPECT_TRUE(ReadBytes(out) == document);
    EXPECT_EQ(StatOf(out).st_ino, inode) << "replaced by another file, not written in place";
    EXPECT_EQ(ListFolder(locked), "out.html");
    // A successful Commit makes the backup needless, and an empty folder shows that it was
    // removed.
    EXPECT_EQ(ListFolder(backups), "") << "the backup outlived the run";
}

TEST_F(InPlace, FailedRunPutsTheOldContentBack) {
    const std::string old = "old content\r\n" + std::string(5000, 'o');
    WriteOut(old, 0666);
    {
        NoNewFilesIn noNewFiles(folder, locked);
        if (!noNewFiles.Ok()) GTEST_SKIP() << "cannot act as an unprivileged user here";
        auto file = files->OpenRead(source);
        ASSERT_NE(file, nullptr);
        auto save = files->Create(out, *file);
        ASSERT_NE(save, nullptr);
        // 3145728 bytes go over an old file of 5013, so putting the old content back must also cut
        // the file to its old length.
        EXPECT_EQ(Write(*save, std::string(3 << 20, 'n')), 3 << 20);
        // The run fails here and drops its save file without committing.
    }
    // Leaving the block destroys save before noNewFiles, so the old content was put back with the
    // unprivileged user's rights.
    EXPECT_EQ(ReadBytes(out), old);
    EXPECT_EQ(ListFolder(backups), "");
}

// The old content cannot be put back (another program took the room meanwhile, here a file size
// limit): the backup stays, the failure names it, and it holds the old content whole.
TEST_F(InPlace, OldContentThatCannotBePutBackStaysInTheBackup) {
    const std::string old(8000, 'o');
    WriteOut(old, 0666);
    // Declared outside the block so that the report can be checked after the save file is gone.
    std::optional<FileFailure> failure;
    {
        NoNewFilesIn noNewFiles(folder, locked);
        if (!noNewFiles.Ok()) GTEST_SKIP() << "cannot act as an unprivileged user here";
        auto file = files->OpenRead(source);
        ASSERT_NE(file, nullptr);
        auto save = files->Create(out, *file);
        ASSERT_NE(save, nullptr);
        // Set after Create, when the 8000-byte backup has been made. 4096 lies below the 5000 new
        // bytes, so the write falls short, and below the 8000 old ones, so they cannot be put back
        // either.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Ok());
        EXPECT_EQ(Write(*save, std::string(5000, 'n')), 4096);
        // Taken while the save file is still alive, so the failed write must already have recorded
        // the backup's path.
        failure = save->LastFailure();
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->step, FileStep::WriteSave);
    // EFBIG is what the system reports for a write past the file size limit.
    EXPECT_EQ(failure->systemError, static_cast<std::uint32_t>(EFBIG));
    ASSERT_EQ(failure->backup.parent_path(), backups);
    EXPECT_EQ(ReadBytes(failure->backup), old);
}

// A backup that an earlier run left (it was killed while writing in place): the file may be half
// written, so no run writes it until the user has chosen; a backup of another user's is not one.
TEST_F(Saving, BackupThatAnEarlierRunLeftStopsTheSaveAndIsNamed) {
    const fs::path out = folder.Write("out.html", "half written");
    // A backup beside the save file has a leading dot and the ending .kovrin-backup around the
    // file's name. Create has to look for it before it touches anything.
    const fs::path backup = folder.Write(".out.html.kovrin-backup", "the old page");
    EXPECT_EQ(Create(out), nullptr);
    ASSERT_TRUE(files->LastFailure().has_value());
    // Compares the report as a whole. The system error is 0, as the refusal is the service's own
    // decision and no system call failed.
    EXPECT_EQ(*files->LastFailure(),
              FileFailure(FileStep::CreateSave, FileRefusal::BackupLeftOver, 0, backup));
    EXPECT_EQ(ReadBytes(out), "half written");
    EXPECT_EQ(ReadBytes(backup), "the old page");

    // Giving a file to another user takes root's rights, so for anyone else the test ends here as
    // passed.
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(backup.c_str(), 65534, 65534), 0);
    auto save = Create(out);
    ASSERT_NE(save, nullptr) << "another user's file was taken for a backup of this user's";
}

struct InPlaceRefusalCase {
    const char* name;
    // When false, no file is made and the mode is not used.
    bool existing;
    mode_t mode;
    bool heldElsewhere;
};
void PrintTo(const InPlaceRefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class InPlaceRefusal : public InPlace, public ::testing::WithParamInterface<InPlaceRefusalCase> {};

TEST_P(InPlaceRefusal, NothingIsMadeOrEmptied) {
    if (GetParam().existing) WriteOut("old", GetParam().mode);
    // Declared outside the inner block and filled before the change of user, so the hold lasts
    // through the attempt and the checks after it.
    std::unique_ptr<FileLockHolder> other;
    if (GetParam().heldElsewhere) {
        other = std::make_unique<FileLockHolder>(out);
        ASSERT_TRUE(other->Held());
    }
    {
        NoNewFilesIn noNewFiles(folder, locked);
        if (!noNewFiles.Ok()) GTEST_SKIP() << "cannot act as an unprivileged user here";
        auto file = files->OpenRead(source);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(files->Create(out, *file), nullptr);
    }
    // An empty listing is expected where there was no save file: the refused Create must not have
    // made one.
    EXPECT_EQ(ListFolder(locked), GetParam().existing ? "out.html" : "");
    if (GetParam().existing) {
        EXPECT_EQ(ReadBytes(out), "old");
    }
}

// Each row has one reason to be refused: no file and no right to make one, a file without write
// permission, or a writable file that someone else holds.
INSTANTIATE_TEST_SUITE_P(Cases, InPlaceRefusal,
                         ::testing::Values(InPlaceRefusalCase{"MissingSaveFileCannotBeMade", false, 0, false},
                                           InPlaceRefusalCase{"ReadOnlySaveFile", true, 0444, false},
                                           InPlaceRefusalCase{"SaveFileHeldElsewhere", true, 0666, true}),
                         kovrin::testing::RowName());

}  // namespace
}  // namespace kovrin::platform
