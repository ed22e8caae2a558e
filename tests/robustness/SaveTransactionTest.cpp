// The save as one transaction on real files through the Linux file layer: runs that write one new
// save path at once, a file made at the save path while a run writes it, the owner, group and mode
// a replaced file keeps, as the superuser and as nobody.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "engine/ConversionRun.h"
#include "platform/Files.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

namespace kovrin {
namespace {

namespace fs = std::filesystem;
using platform::SaveStep;
using testing::ReadBytes;
using testing::TempFolder;

// Eight runs of kovrin-convert without -f, started at the same moment, each writing its own source
// to one save path that does not exist yet. Nobody was asked, so nobody may replace a file: one
// run writes the page, every other one keeps it and says so.
TEST(ConcurrentWriters, OneNewSavePathIsWrittenOnceAndNeverReplaced) {
    constexpr int kWriters = 8;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempFolder folder;
        for (int i = 0; i < kWriters; ++i)
            folder.Write("in" + std::to_string(i) + ".txt", "source " + std::to_string(i));
        int start[2] = {-1, -1};
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> writers;
        for (int i = 0; i < kWriters; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(start[1]);
                char go = 0;
                if (::read(start[0], &go, 1) != 1 || ::chdir(folder.Path().c_str()) != 0) ::_exit(100);
                std::istringstream in;
                std::ostringstream out;
                std::ostringstream err;
                const std::vector<std::string> args{"--no-frame", "-o", "page.html",
                                                    "in" + std::to_string(i) + ".txt"};
                ::_exit(cli::Main(args, in, false, out, err));
            }
            writers.push_back(child);
        }
        ::close(start[0]);
        const std::string go(kWriters, 'g');
        ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
        ::close(start[1]);
        std::vector<int> succeeded;
        for (int i = 0; i < kWriters; ++i) {
            int status = 0;
            ASSERT_EQ(::waitpid(writers[static_cast<std::size_t>(i)], &status, 0),
                      writers[static_cast<std::size_t>(i)]);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_LE(WEXITSTATUS(status), 1);
            if (WEXITSTATUS(status) == 0) succeeded.push_back(i);
        }
        ASSERT_EQ(succeeded.size(), 1u);
        EXPECT_EQ(ReadBytes(folder / "page.html"),
                  "<p>\r\nsource " + std::to_string(succeeded[0]) + "</p>\r\n");
        std::string expected = "in0.txt in1.txt in2.txt in3.txt in4.txt in5.txt in6.txt in7.txt page.html";
        EXPECT_EQ(folder.Listing(), expected) << "a temporary file was left";
    }
}

// A file that another program makes at a new save path while the run writes: kept, and the save
// fails; with the user's agreement to replace, it is replaced.
struct AppearedRow {
    std::string name;
    SaveMode mode;
    bool committed;
};
void PrintTo(const AppearedRow& row, std::ostream* out) {
    *out << row.name;
}

class MadeMeanwhile : public ::testing::TestWithParam<AppearedRow> {};

TEST_P(MadeMeanwhile, IsReplacedOnlyWhereTheUserAgreed) {
    const AppearedRow& row = GetParam();
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "a new file without a name" : "a new file with a name");
        TempFolder folder;
        const fs::path source = folder.Write("in.txt", "text");
        const fs::path save = folder / "out.html";
        platform::SaveSettings settings;
        settings.namelessTemporary = nameless;
        const auto files = platform::MakeFileService(settings);
        const auto opened = files->OpenRead(source);
        ASSERT_NE(opened, nullptr);
        auto file = files->Create(save, *opened, row.mode);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->Write("new", 3), 3);
        folder.Write("out.html", "someone else's");

        EXPECT_EQ(file->Commit(), row.committed);
        if (!row.committed) {
            ASSERT_TRUE(file->LastFailure().has_value());
            EXPECT_EQ(*file->LastFailure(), FileFailure(FileStep::PutInPlace, FileRefusal::Appeared));
        }
        file.reset();
        EXPECT_EQ(ReadBytes(save), row.committed ? "new" : "someone else's");
        EXPECT_EQ(folder.Listing(), "in.txt out.html") << "a temporary file was left";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, MadeMeanwhile,
                         ::testing::Values(AppearedRow{"CreateNewKeepsIt", SaveMode::CreateNew, false},
                                           AppearedRow{"ReplaceReplacesIt", SaveMode::Replace, true}),
                         [](const auto& row) { return row.param.name; });

TEST(MadeMeanwhile, CreateNewRefusesAFileAlreadyThereAndSaysWhy) {
    TempFolder folder;
    const fs::path source = folder.Write("in.txt", "text");
    folder.Write("out.html", "old");
    const auto files = platform::MakeFileService();
    const auto opened = files->OpenRead(source);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(files->Create(folder / "out.html", *opened, SaveMode::CreateNew), nullptr);
    ASSERT_TRUE(files->LastFailure().has_value());
    EXPECT_EQ(*files->LastFailure(), FileFailure(FileStep::CreateSave, FileRefusal::Appeared));
    EXPECT_EQ(ReadBytes(folder / "out.html"), "old");
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Runs `body` in a child process as nobody (no other group), or as this process when `asNobody`
// is false; true when it returned true.
bool RunAs(bool asNobody, const std::function<bool()>& body) {
    if (!asNobody) return body();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Converts `source` into `save` through the real file layer, replacing it; true on success.
bool Convert(const fs::path& source, const fs::path& save) {
    const auto files = platform::MakeFileService();
    testing::ScriptedMessages messages;
    return RunConversion(source, save, ConversionOptions{}, messages, *files, testing::BytesAsTyped()) ==
           RunEnd::Succeeded;
}

// A replaced save file keeps its owner, group and mode as far as the run may give them: the
// superuser gives a user's file back to its user, setuid and setgid stay only with the owner and
// group they were set by.
struct OwnerRow {
    std::string name;
    uid_t uid;  // the old save file
    gid_t gid;
    mode_t mode;
    bool asNobody;  // the run is nobody's, else the superuser's
    uid_t uidAfter;
    gid_t gidAfter;
    mode_t modeAfter;
};
void PrintTo(const OwnerRow& row, std::ostream* out) {
    *out << row.name;
}

class ReplacedFile : public ::testing::TestWithParam<OwnerRow> {};

TEST_P(ReplacedFile, KeepsItsOwnerGroupAndModeAsFarAsTheRunMay) {
    const OwnerRow& row = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to give files to other users";
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const fs::path source = folder.Write("in.txt", testing::kExampleSource);
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    const fs::path save = folder.Write("out.html", "old");
    ASSERT_EQ(::chown(save.c_str(), row.uid, row.gid), 0);
    ASSERT_EQ(::chmod(save.c_str(), row.mode), 0);

    EXPECT_TRUE(RunAs(row.asNobody, [&] { return Convert(source, save); }));

    EXPECT_EQ(ReadBytes(save), testing::kExampleDocument);
    struct stat st {};
    ASSERT_EQ(::stat(save.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, row.uidAfter);
    EXPECT_EQ(st.st_gid, row.gidAfter);
    EXPECT_EQ(st.st_mode & 07777, row.modeAfter);
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

INSTANTIATE_TEST_SUITE_P(Owners, ReplacedFile,
                         ::testing::Values(OwnerRow{"SuperuserKeepsAUsersPrivateFileTheirs", kNobody,
                                                    kNogroup, 0600, false, kNobody, kNogroup, 0600},
                                           OwnerRow{"SuperuserKeepsSetuidWithItsOwner", kNobody, kNogroup,
                                                    04755, false, kNobody, kNogroup, 04755},
                                           OwnerRow{"SuperuserKeepsSetgidWithItsGroup", 0, kNogroup, 02775,
                                                    false, 0, kNogroup, 02775},
                                           OwnerRow{"UserCannotKeepAnotherOwnerOrItsSetuid", 0, 0, 04666,
                                                    true, kNobody, kNogroup, 0666},
                                           OwnerRow{"UserOutsideTheGroupDropsSetgid", kNobody, 0, 02666, true,
                                                    kNobody, kNogroup, 0666}),
                         [](const auto& row) { return row.param.name; });

// A symbolic link at the save path is followed only where the kernel's protected_symlinks rule
// would follow it: in a sticky folder that everyone may write, a link planted by another user
// leads the superuser nowhere, neither to a third user's file nor into that user's folder.
struct LinkRow {
    std::string name;
    bool sharedFolder;  // the link lies in a sticky folder that everyone may write
    uid_t folderOwner;
    uid_t linkOwner;
    const char* leadsTo;  // in the third user's folder
    bool followed;
};
void PrintTo(const LinkRow& row, std::ostream* out) {
    *out << row.name;
}

class LinkAtTheSavePath : public ::testing::TestWithParam<LinkRow> {};

TEST_P(LinkAtTheSavePath, IsFollowedOnlyAsTheKernelWould) {
    const LinkRow& row = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to plant other users' links";
    constexpr uid_t kThirdUser = 1234;
    TempFolder folder;
    const fs::path source = folder.Write("in.txt", testing::kExampleSource);
    const fs::path links = folder / "links";
    const fs::path third = folder / "third";
    fs::create_directory(links);
    fs::create_directory(third);
    ASSERT_EQ(::chmod(links.c_str(), row.sharedFolder ? 01777 : 0755), 0);
    ASSERT_EQ(::chown(links.c_str(), row.folderOwner, row.folderOwner), 0);
    ASSERT_EQ(::chown(third.c_str(), kThirdUser, kThirdUser), 0);
    const fs::path victim = folder.Write("third/page.html", "the third user's page");
    ASSERT_EQ(::chown(victim.c_str(), kThirdUser, kThirdUser), 0);
    const fs::path save = links / "out.html";
    fs::create_symlink(third / row.leadsTo, save);
    ASSERT_EQ(::lchown(save.c_str(), row.linkOwner, row.linkOwner), 0);
    const std::string before = testing::ListFolder(third);

    const auto files = platform::MakeFileService();
    testing::ScriptedMessages messages;
    const RunEnd end =
        RunConversion(source, save, ConversionOptions{}, messages, *files, testing::BytesAsTyped());

    EXPECT_TRUE(fs::is_symlink(save)) << "the link was replaced";
    const fs::path reached = third / row.leadsTo;
    if (row.followed) {
        EXPECT_EQ(end, RunEnd::Succeeded);
        EXPECT_EQ(ReadBytes(reached), testing::kExampleDocument);
        struct stat st {};
        ASSERT_EQ(::stat(reached.c_str(), &st), 0);
        if (fs::path(row.leadsTo) == "page.html") {
            EXPECT_EQ(st.st_uid, kThirdUser) << "the page is no longer its owner's";
        }
    } else {
        EXPECT_EQ(end, RunEnd::Failed);
        ASSERT_TRUE(messages.shown.back().failure.has_value());
        EXPECT_EQ(*messages.shown.back().failure, FileFailure(FileStep::CreateSave, FileRefusal::UnsafeLink));
        EXPECT_EQ(ReadBytes(victim), "the third user's page");
        EXPECT_EQ(testing::ListFolder(third), before) << "a file was made in the third user's folder";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkAtTheSavePath,
    ::testing::Values(LinkRow{"AnotherUsersLinkToAThirdUsersFile", true, 0, kNobody, "page.html", false},
                      LinkRow{"AnotherUsersLinkIntoAThirdUsersFolder", true, 0, kNobody, "new.html", false},
                      LinkRow{"OwnLinkInASharedFolder", true, 0, 0, "page.html", true},
                      LinkRow{"LinkOfTheSharedFoldersOwner", true, kNobody, kNobody, "page.html", true},
                      LinkRow{"AnotherUsersLinkInAFolderNotShared", false, 0, kNobody, "new.html", true}),
    [](const auto& row) { return row.param.name; });

// --- Kills at every step ----------------------------------------------------------------------

// What a save is set up as: its new file without a name or with one, and an old save file or none.
struct SaveSetup {
    bool nameless;
    bool oldSave;
};

std::string SetupName(const SaveSetup& setup) {
    return std::string(setup.nameless ? "nameless" : "named") +
           (setup.oldSave ? ", replacing" : ", new file");
}

std::string StepName(SaveStep step) {
    switch (step) {
        case SaveStep::NewFile:
            return "NewFile";
        case SaveStep::Write:
            return "Write";
        case SaveStep::Attributes:
            return "Attributes";
        case SaveStep::Flush:
            return "Flush";
        case SaveStep::Link:
            return "Link";
        case SaveStep::Rename:
            return "Rename";
        case SaveStep::FlushFolder:
            return "FlushFolder";
        case SaveStep::SyncFileSystem:
            return "SyncFileSystem";
        case SaveStep::Backup:
            return "Backup";
        case SaveStep::Empty:
            return "Empty";
        case SaveStep::RemoveBackup:
            break;
    }
    return "RemoveBackup";
}

const std::string kOldPage = "the old page\r\n";

// A folder with a source and, where the setup says so, an old save file.
struct KillScene {
    TempFolder folder;
    fs::path source;
    fs::path save;
    explicit KillScene(const SaveSetup& setup) {
        source = folder.Write("in.txt", testing::kExampleSource);
        save = folder / "out.html";
        if (setup.oldSave) folder.Write("out.html", kOldPage);
    }
};

// Converts in this process, telling `watch` of every step.
RunEnd ConvertWatched(const KillScene& scene, const SaveSetup& setup, std::function<bool(SaveStep)> watch) {
    const auto files = platform::MakeFileService({true, std::move(watch), setup.nameless});
    testing::ScriptedMessages messages;
    return RunConversion(scene.source, scene.save, ConversionOptions{}, messages, *files,
                         testing::BytesAsTyped());
}

// The steps a save of this setup takes, the writes folded into one.
std::vector<SaveStep> StepsOf(const SaveSetup& setup) {
    const KillScene scene(setup);
    std::vector<SaveStep> steps;
    ConvertWatched(scene, setup, [&](SaveStep step) {
        if (steps.empty() || steps.back() != step) steps.push_back(step);
        return true;
    });
    return steps;
}

// The names in the folder other than the source and the save file.
std::string LeftOver(const TempFolder& folder) {
    std::string left;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        if (name != "in.txt" && name != "out.html") left += (left.empty() ? "" : " ") + name;
    }
    return left;
}

// A run is killed by `signal` just before each step it takes. After every kill the save path holds
// the old page (or nothing) or the new page, whole; a signal the run can handle leaves no file
// behind; after SIGKILL, which no program can handle, the next run in that folder removes what was
// left, and nothing remains. Each kill is recorded as a property of the test ("kill ..."), the table
// of what every kill left.
class KillAtEveryStep : public ::testing::TestWithParam<int> {};

TEST_P(KillAtEveryStep, LosesNothingAndLeavesNothingAfterTheNextRun) {
    const int signal = GetParam();
    for (const SaveSetup setup :
         {SaveSetup{true, false}, SaveSetup{true, true}, SaveSetup{false, false}, SaveSetup{false, true}}) {
        const std::vector<SaveStep> steps = StepsOf(setup);
        ASSERT_FALSE(steps.empty());
        for (std::size_t kill = 0; kill < steps.size(); ++kill) {
            const std::string where = SetupName(setup) + ", before " + StepName(steps[kill]);
            SCOPED_TRACE(where);
            const KillScene scene(setup);
            const pid_t child = ::fork();
            if (child == 0) {
                std::size_t at = 0;
                SaveStep last = SaveStep::SyncFileSystem;
                bool first = true;
                ConvertWatched(scene, setup, [&](SaveStep step) {
                    if (!first && step == last) return true;  // a write after the first
                    if (!first) ++at;
                    first = false;
                    last = step;
                    if (at == kill) ::raise(signal);
                    return true;
                });
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
                << "the run was not ended by the signal";

            const std::string page = ReadBytes(scene.save);
            const std::string before = setup.oldSave ? kOldPage : "<missing>";
            EXPECT_TRUE(page == before || page == testing::kExampleDocument)
                << "the save path holds a broken page";
            const std::string left = LeftOver(scene.folder);
            if (signal != SIGKILL) {
                EXPECT_EQ(left, "") << "the handled signal left a file";
            }
            EXPECT_EQ(ConvertWatched(scene, setup, [](SaveStep) { return true; }), RunEnd::Succeeded);
            EXPECT_EQ(scene.folder.Listing(), "in.txt out.html")
                << "the next run left a file or did not remove one";
            ::testing::Test::RecordProperty("kill " + std::string(::sigabbrev_np(signal)) + ", " + where,
                                            std::string(page != before  ? "new page"
                                                        : setup.oldSave ? "old page"
                                                                        : "no page") +
                                                ", left: " + (left.empty() ? "nothing" : left));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, KillAtEveryStep, ::testing::Values(SIGKILL, SIGTERM, SIGINT, SIGHUP),
                         [](const auto& row) { return std::string("SIG") + ::sigabbrev_np(row.param); });

// Runs a conversion of `source` into `save` as nobody, telling `watch` of every step: 0 when it
// succeeded, 3 when it stopped at the backup that an earlier run left (`backup`), 1 otherwise.
int ConvertAsNobody(const fs::path& source, const fs::path& save, const fs::path& backup,
                    const std::function<bool(SaveStep)>& watch) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const auto files = platform::MakeFileService({true, watch, true});
        testing::ScriptedMessages messages;
        const RunEnd end =
            RunConversion(source, save, ConversionOptions{}, messages, *files, testing::BytesAsTyped());
        const auto& failure = messages.shown.back().failure;
        const bool leftOver =
            failure && *failure == FileFailure(FileStep::CreateSave, FileRefusal::BackupLeftOver, 0, backup);
        ::_exit(end == RunEnd::Succeeded ? 0 : leftOver ? 3 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A save file written in place (another user's file in a shared folder, which may be written but
// not replaced), its run killed just before each step: the old content is never lost. Until the
// backup is made the file holds it, from then on the backup does, whatever the file holds; the
// next run stops and names the backup, and once the user has put it back as the message says,
// the old page is whole, and a run saves the page and leaves nothing.
class KillWritingInPlace : public ::testing::TestWithParam<int> {};

TEST_P(KillWritingInPlace, NeverLosesTheOldContent) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to make a file that another user may only write";
    const int signal = GetParam();
    const std::vector<SaveStep> steps{SaveStep::Backup, SaveStep::Empty, SaveStep::Write, SaveStep::Flush,
                                      SaveStep::RemoveBackup};
    for (std::size_t kill = 0; kill < steps.size(); ++kill) {
        const std::string where = "in place, before " + StepName(steps[kill]);
        SCOPED_TRACE(where);
        TempFolder folder;
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
        const fs::path source = folder.Write("in.txt", testing::kExampleSource);
        ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
        const fs::path shared = folder / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const fs::path save = folder.Write("shared/out.html", kOldPage);
        ASSERT_EQ(::chmod(save.c_str(), 0666), 0);
        const fs::path backup = shared / ".out.html.kovrin-backup";

        std::size_t at = 0;
        bool first = true;
        SaveStep last = SaveStep::SyncFileSystem;
        const int killed = ConvertAsNobody(source, save, backup, [&](SaveStep step) {
            if (!first && step == last) return true;  // a write after the first
            if (!first) ++at;
            first = false;
            last = step;
            if (at == kill) ::raise(signal);
            return true;
        });
        ASSERT_EQ(killed, 128 + signal) << "the run was not ended by the signal";

        const std::string page = ReadBytes(save);
        EXPECT_TRUE(page == kOldPage || page.empty() || page == testing::kExampleDocument)
            << "the save file holds a broken page";
        const bool backupLeft = fs::exists(backup);
        if (backupLeft) {
            EXPECT_EQ(ReadBytes(backup), kOldPage) << "the backup does not hold the old page";
        } else {
            EXPECT_EQ(page, kOldPage) << "the old page is gone";
        }
        const std::string left = testing::ListFolder(shared);

        if (backupLeft) {
            EXPECT_EQ(ConvertAsNobody(source, save, backup, {}), 3)
                << "the next run did not stop at the backup";
            std::ofstream(save, std::ios::binary | std::ios::trunc) << ReadBytes(backup);
            fs::remove(backup);
            EXPECT_EQ(ReadBytes(save), kOldPage);
        }
        EXPECT_EQ(ConvertAsNobody(source, save, backup, {}), 0);
        EXPECT_EQ(ReadBytes(save), testing::kExampleDocument);
        EXPECT_EQ(testing::ListFolder(shared), "out.html") << "a file was left";
        ::testing::Test::RecordProperty(
            "kill " + std::string(::sigabbrev_np(signal)) + ", " + where,
            std::string(page == kOldPage ? "old page"
                        : page.empty()   ? "empty page"
                                         : "new page") +
                ", left: " + left +
                (backupLeft ? "; the next run names the backup, put back it gives the old page" : ""));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, KillWritingInPlace, ::testing::Values(SIGKILL, SIGTERM),
                         [](const auto& row) { return std::string("SIG") + ::sigabbrev_np(row.param); });

// Files that runs killed long ago left beside save paths (".kovrin-*.tmp", this version's and older
// ones') go with the next save into that folder, unless a process holds them (a run writing now)
// or another user made them; nothing else is touched.
TEST(Leftovers, OfKilledRunsAreRemovedByTheNextSaveIntoTheFolder) {
    TempFolder folder;
    const fs::path source = folder.Write("in.txt", testing::kExampleSource);
    folder.Write(".kovrin-abcd1234.tmp", "left by a killed run");
    folder.Write(".kovrin-0000zzzz.tmp", "left by another killed run");
    const fs::path held = folder.Write(".kovrin-held0000.tmp", "being written");
    folder.Write(".kovrin-notes.txt", "the user's");
    folder.Write("kovrin-abcd1234.tmp", "the user's");
    const testing::FileLockHolder writing(held);
    ASSERT_TRUE(writing.Held());
    std::string othersName;
    if (::geteuid() == 0) {
        const fs::path others = folder.Write(".kovrin-nobody00.tmp", "another user's");
        ASSERT_EQ(::chown(others.c_str(), kNobody, kNogroup), 0);
        othersName = " .kovrin-nobody00.tmp";
    }

    EXPECT_TRUE(Convert(source, folder / "out.html"));

    EXPECT_EQ(folder.Listing(),
              ".kovrin-held0000.tmp" + othersName + " .kovrin-notes.txt in.txt kovrin-abcd1234.tmp out.html");
}

}  // namespace
}  // namespace kovrin
