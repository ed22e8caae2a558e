// How a save reaches the disk: the order of the steps, what a failing step leaves, and the save
// file that may be written but not replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ConversionRun.h"
#include "platform/Files.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

namespace kovrin::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;

// The steps a save took, in order; some steps may be made to fail.
struct StepLog {
    std::vector<SaveStep> steps;
    std::vector<SaveStep> failing;

    SaveSettings Settings(bool durable = true, bool nameless = true) {
        return {durable,
                [this](SaveStep step) {
                    steps.push_back(step);
                    return std::find(failing.begin(), failing.end(), step) == failing.end();
                },
                nameless};
    }

    // The steps with the writes before the first other step folded into one.
    std::vector<SaveStep> Folded() const {
        std::vector<SaveStep> folded;
        for (const SaveStep step : steps)
            if (folded.empty() || step != SaveStep::Write || folded.back() != SaveStep::Write)
                folded.push_back(step);
        return folded;
    }
};

RunEnd Convert(FileService& files, const fs::path& source, const fs::path& save) {
    testing::ScriptedMessages messages;
    return RunConversion(source, save, ConversionOptions{}, messages, files, testing::BytesAsTyped());
}

class DurableSave : public ::testing::Test {
protected:
    TempFolder folder;
    StepLog log;
    fs::path source = folder.Write("in.txt", testing::kExampleSource);
    fs::path save = folder / "out.html";
};

// The steps of a save, in order: the document is whole and has its mode before it is flushed, and
// flushed before it takes the save path's place; the folder is flushed after. A new file without a
// name gets its name in one step, the save path's where nothing was there, or a name of its own
// that the rename then moves over the old file.
struct StepsRow {
    const char* name;
    bool nameless;
    bool saveExists;
    bool durable;
    std::vector<SaveStep> steps;
};

class Steps : public DurableSave, public ::testing::WithParamInterface<StepsRow> {};

TEST_P(Steps, ComeInTheirOrder) {
    const StepsRow& row = GetParam();
    if (row.saveExists) folder.Write("out.html", "old");
    const auto files = MakeFileService(log.Settings(row.durable, row.nameless));
    ASSERT_EQ(Convert(*files, source, save), RunEnd::Succeeded);
    EXPECT_EQ(log.Folded(), row.steps);
    EXPECT_EQ(ReadBytes(save), testing::kExampleDocument);
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

using S = SaveStep;
INSTANTIATE_TEST_SUITE_P(
    Rows, Steps,
    ::testing::Values(StepsRow{"NamelessNewFile",
                               true,
                               false,
                               true,
                               {S::NewFile, S::Write, S::Attributes, S::Flush, S::Link, S::FlushFolder}},
                      StepsRow{"NamelessReplacing",
                               true,
                               true,
                               true,
                               {S::NewFile, S::Write, S::Attributes, S::Flush, S::Link, S::Rename,
                                S::FlushFolder}},
                      StepsRow{"NamedNewFile",
                               false,
                               false,
                               true,
                               {S::NewFile, S::Write, S::Attributes, S::Flush, S::Rename, S::FlushFolder}},
                      StepsRow{"NamedReplacing",
                               false,
                               true,
                               true,
                               {S::NewFile, S::Write, S::Attributes, S::Flush, S::Rename, S::FlushFolder}},
                      StepsRow{"WithoutTheFlushes",
                               true,
                               true,
                               false,
                               {S::NewFile, S::Write, S::Attributes, S::Link, S::Rename}}),
    testing::RowName());

struct FailingStepRow {
    const char* name;
    std::vector<SaveStep> failing;
    bool saveExisted;
    std::string saveAfter;  // what the save path holds after the failed run
};

class FailingStep : public DurableSave, public ::testing::WithParamInterface<FailingStepRow> {};

TEST_P(FailingStep, EndsTheRunOnTheErrorPath) {
    const FailingStepRow& row = GetParam();
    if (row.saveExisted) folder.Write("out.html", "old");
    log.failing = row.failing;
    const auto files = MakeFileService(log.Settings());
    EXPECT_EQ(Convert(*files, source, save), RunEnd::Failed);
    EXPECT_EQ(ReadBytes(save), row.saveAfter);
    EXPECT_EQ(ReadBytes(source), testing::kExampleSource);
    // No new file is left beside the save path.
    EXPECT_EQ(folder.Listing(), row.saveAfter == "<missing>" ? "in.txt" : "in.txt out.html");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FailingStep,
    ::testing::Values(FailingStepRow{"failedWriteKeepsTheOldFile", {SaveStep::Write}, true, "old"},
                      FailingStepRow{"failedLinkKeepsTheOldFile", {SaveStep::Link}, true, "old"},
                      FailingStepRow{"failedLinkMakesNoFile", {SaveStep::Link}, false, "<missing>"},
                      FailingStepRow{"failedAttributesKeepTheOldFile", {SaveStep::Attributes}, true, "old"},
                      FailingStepRow{"failedFlushKeepsTheOldFile", {SaveStep::Flush}, true, "old"},
                      FailingStepRow{"failedFlushMakesNoFile", {SaveStep::Flush}, false, "<missing>"},
                      FailingStepRow{"failedRenameKeepsTheOldFile", {SaveStep::Rename}, true, "old"},
                      // The rename has happened: the run says it failed, the new document stays.
                      FailingStepRow{"failedFolderAndFileSystemFlushIsReported",
                                     {SaveStep::FlushFolder, SaveStep::SyncFileSystem},
                                     true,
                                     testing::kExampleDocument}),
    testing::RowName());

// A folder that cannot be flushed (as one that may be written but not read cannot be opened to
// flush it) is flushed with its whole file system: the page is in place and on the device, and
// the run says so.
TEST_F(DurableSave, FolderThatCannotBeFlushedIsFlushedWithItsFileSystem) {
    log.failing = {SaveStep::FlushFolder};
    const auto files = MakeFileService(log.Settings());
    ASSERT_EQ(Convert(*files, source, save), RunEnd::Succeeded);
    EXPECT_EQ(log.Folded(), (std::vector<SaveStep>{SaveStep::NewFile, SaveStep::Write, SaveStep::Attributes,
                                                   SaveStep::Flush, SaveStep::Link, SaveStep::FlushFolder,
                                                   SaveStep::SyncFileSystem}));
    EXPECT_EQ(ReadBytes(save), testing::kExampleDocument);
}

// Nobody but the owner may open the new file before it is whole: whatever the umask, and whatever
// mode the save file gets in the end, a file the run makes beside the save path has a name only
// once it is whole (Linux O_TMPFILE), or where it needs one at once, is for its owner alone until
// the save file's permission bits are given to it.
struct PrivateRow {
    const char* name;
    bool nameless;
    bool existing;  // an old save file of mode 0644 is there
    mode_t umask;
    mode_t finalMode;  // the save file's mode afterwards
};

class WhileWriting : public DurableSave, public ::testing::WithParamInterface<PrivateRow> {};

TEST_P(WhileWriting, NobodyElseCanOpenTheNewFile) {
    const PrivateRow& row = GetParam();
    if (row.existing) {
        folder.Write("out.html", "old");
        ASSERT_EQ(::chmod(save.c_str(), 0644), 0);
    }
    std::vector<std::string> seen;
    std::vector<std::string> exposed;
    const auto look = [&](SaveStep step) {
        if (step != SaveStep::Write && step != SaveStep::Attributes) return true;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            const std::string name = entry.path().filename().string();
            if (name == "in.txt" || name == "out.html") continue;
            seen.push_back(name);
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) == 0 && (st.st_mode & 077) != 0) exposed.push_back(name);
        }
        return true;
    };
    const mode_t oldMask = ::umask(row.umask);
    const auto files = MakeFileService({true, look, row.nameless});
    const RunEnd end = Convert(*files, source, save);
    ::umask(oldMask);
    ASSERT_EQ(end, RunEnd::Succeeded);
    if (row.nameless) {
        EXPECT_EQ(seen, std::vector<std::string>{}) << "the new file had a name before it was whole";
    } else {
        EXPECT_FALSE(seen.empty()) << "no file was made beside the save path";
    }
    EXPECT_EQ(exposed, std::vector<std::string>{}) << "others could open the document while it was written";
    struct stat st {};
    ASSERT_EQ(::stat(save.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, row.finalMode);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WhileWriting,
    ::testing::Values(PrivateRow{"NamedNewFileWithoutAUmask", false, false, 0, 0666},
                      PrivateRow{"NamedNewFileWithTheUsualUmask", false, false, 022, 0644},
                      PrivateRow{"NamedReplacingAFileReadableByAll", false, true, 0, 0644},
                      PrivateRow{"NamelessNewFileWithoutAUmask", true, false, 0, 0666},
                      PrivateRow{"NamelessReplacingAFileReadableByAll", true, true, 0, 0644}),
    testing::RowName());

// Where no new file can be made beside the save file (the seam refuses it), an existing save file
// is written in place: a backup of its old content first, then the file emptied and written,
// flushed, and the backup removed. Each failing step leaves the old content in the save file and
// no backup; a backup that cannot be removed after success is found by the next run.
struct InPlaceRow {
    const char* name;
    std::vector<SaveStep> failing;  // NewFile always, and these
    bool succeeds;
    std::string listing;  // the folder afterwards
};

class InPlaceSteps : public DurableSave, public ::testing::WithParamInterface<InPlaceRow> {};

TEST_P(InPlaceSteps, KeepTheOldContentUntilTheNewIsFlushed) {
    const InPlaceRow& row = GetParam();
    folder.Write("out.html", "the old page");
    struct stat before {};
    ASSERT_EQ(::stat(save.c_str(), &before), 0);
    log.failing = row.failing;
    log.failing.push_back(SaveStep::NewFile);
    const auto files = MakeFileService(log.Settings());
    EXPECT_EQ(Convert(*files, source, save), row.succeeds ? RunEnd::Succeeded : RunEnd::Failed);
    if (row.failing.empty()) {
        EXPECT_EQ(log.Folded(),
                  (std::vector<SaveStep>{SaveStep::NewFile, SaveStep::Backup, SaveStep::Empty,
                                         SaveStep::Write, SaveStep::Flush, SaveStep::RemoveBackup}));
    }
    EXPECT_EQ(ReadBytes(save), row.succeeds ? testing::kExampleDocument : "the old page");
    struct stat after {};
    ASSERT_EQ(::stat(save.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not written in place";
    EXPECT_EQ(folder.Listing(), row.listing);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InPlaceSteps,
    ::testing::Values(
        InPlaceRow{"written", {}, true, "in.txt out.html"},
        InPlaceRow{"failedBackupChangesNothing", {SaveStep::Backup}, false, "in.txt out.html"},
        InPlaceRow{"failedEmptyingChangesNothing", {SaveStep::Empty}, false, "in.txt out.html"},
        InPlaceRow{"failedWritePutsTheOldContentBack", {SaveStep::Write}, false, "in.txt out.html"},
        InPlaceRow{"failedFlushPutsTheOldContentBack", {SaveStep::Flush}, false, "in.txt out.html"},
        InPlaceRow{"backupNotRemovedStays",
                   {SaveStep::RemoveBackup},
                   true,
                   ".out.html.kovrin-backup in.txt out.html"}),
    testing::RowName());

// Runs `body` in a child process that has given up the superuser's rights; its exit status.
int AsNobody(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(DurableSave, FolderThatMayBeWrittenButNotReadTakesThePage) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to give the folder to another user";
    const fs::path dropBox = folder / "drop";
    fs::create_directory(dropBox);
    ASSERT_EQ(::chown(dropBox.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(dropBox.c_str(), 0333), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    const fs::path target = dropBox / "out.html";

    const int status = AsNobody([&] {
        const auto files = MakeFileService();
        return Convert(*files, source, target) == RunEnd::Succeeded ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "the run reported a failure";
    EXPECT_EQ(ReadBytes(target), testing::kExampleDocument);
}

TEST_F(DurableSave, FileThatMayBeWrittenButNotReplacedIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make a file another user may write";
    // A shared folder with the sticky bit, as /tmp is, holding the superuser's file that everyone
    // may write: another user may write it but not rename over it.
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path target = folder.Write("shared/out.html", "an older and longer document");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);

    const int status = AsNobody([&] {
        StepLog steps;
        const auto files = MakeFileService(steps.Settings());
        const bool written = Convert(*files, source, target) == RunEnd::Succeeded;
        const bool inPlace =
            steps.Folded() == std::vector<SaveStep>{SaveStep::Backup, SaveStep::Empty, SaveStep::Write,
                                                    SaveStep::Flush, SaveStep::RemoveBackup};
        return written && inPlace ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(target), testing::kExampleDocument);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "the file is the superuser's still: written in place, not replaced";
    EXPECT_EQ(testing::ListFolder(shared), "out.html");
}

}  // namespace
}  // namespace kovrin::platform
