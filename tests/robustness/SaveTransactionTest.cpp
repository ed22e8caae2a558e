// The save as one transaction on real files through the Linux file layer: runs that write one new
// save path at once, a file made at the save path while a run writes it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "engine/ConversionRun.h"
#include "platform/Files.h"
#include "tests/support/TempFolder.h"

namespace kovrin {
namespace {

namespace fs = std::filesystem;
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
    TempFolder folder;
    const fs::path source = folder.Write("in.txt", "text");
    const fs::path save = folder / "out.html";
    const auto files = platform::MakeFileService();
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

}  // namespace
}  // namespace kovrin
