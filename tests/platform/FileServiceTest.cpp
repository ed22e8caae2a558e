// The file layer's guarantees that read the same on every system.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/Files.h"
#include "tests/platform/FilesFixture.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"

namespace kovrin::platform {
namespace {

using kovrin::testing::FileLockHolder;
using kovrin::testing::ReadBytes;
using testing::Files;
using testing::kSource;
using testing::ReadAll;
using testing::Saving;
using testing::Write;

// ReadAt gives the number of bytes read: fewer than asked for near the end, 0 at or past it, and
// -1 for a negative offset or length. Reaching the end is therefore not an error.
TEST_F(Files, SourceReadsItsBytesAtAnyOffset) {
    auto file = files->OpenRead(source);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Length(), 8);
    EXPECT_EQ(ReadAll(*file), kSource);

    char buffer[16] = {};
    // The source is 8 bytes long, "ab", two line ends and "cd", so offset 4 leaves 4 of the 16
    // bytes asked for.
    EXPECT_EQ(file->ReadAt(4, buffer, 16), 4) << "a read past the end stops at the end";
    EXPECT_EQ(std::string(buffer, 4), "\r\ncd");
    EXPECT_EQ(file->ReadAt(8, buffer, 16), 0) << "at the end";
    EXPECT_EQ(file->ReadAt(100, buffer, 16), 0) << "beyond the end";
    EXPECT_EQ(file->ReadAt(3, buffer, 0), 0);
    EXPECT_EQ(file->ReadAt(-1, buffer, 1), -1);
    EXPECT_EQ(file->ReadAt(0, buffer, -1), -1);
}

TEST_F(Files, OpenSourceIsHeldAgainstOtherProcesses) {
    auto file = files->OpenRead(source);
    ASSERT_NE(file, nullptr);
    // The holder is a temporary that is gone at the end of the statement, so this attempt cannot
    // get in the way of the one after the reset.
    EXPECT_FALSE(FileLockHolder(source).Held());
    // Destroying the source file is what ends the hold; there is no separate call to close it.
    file.reset();
    EXPECT_TRUE(FileLockHolder(source).Held());
}

TEST_F(Files, SourceHeldByAnotherProcessCannotBeOpened) {
    FileLockHolder other(source);
    ASSERT_TRUE(other.Held());
    // A refused open gives a null pointer, and the same service can open the file once the holder
    // has let go.
    EXPECT_EQ(files->OpenRead(source), nullptr);
    other.Release();
    EXPECT_NE(files->OpenRead(source), nullptr);
}

// A source that this layer did not open has no identity to check against the save path.
TEST_F(Files, CreateRefusesASourceFromElsewhere) {
    // It answers as a readable, empty source would, so the refusal has to come from its origin and
    // not from a failed read.
    class Elsewhere : public SourceFile {
    public:
        std::int64_t Length() override { return 0; }
        std::int64_t ReadAt(std::int64_t, char*, std::int64_t) override { return 0; }
    } elsewhere;
    EXPECT_EQ(files->Create(folder / "out.html", elsewhere), nullptr);
    // The refusal must come before anything is made in the folder.
    EXPECT_EQ(folder.Listing(), "in.txt");
}

struct DiscardCase {
    const char* name;
    bool existing;
    std::string written;
};
void PrintTo(const DiscardCase& row, std::ostream* out) {
    *out << row.name;
}

// Built on Saving, since Create needs a source that the service has opened.
class Discard : public Saving, public ::testing::WithParamInterface<DiscardCase> {};

TEST_P(Discard, DroppingWithoutCommitLeavesTheFolderAsItWas) {
    if (GetParam().existing) folder.Write("out.html", "old\r\n");
    // Taken once the old file is in place, so it reads "in.txt out.html" for the existing cases
    // and "in.txt" for the new ones.
    const std::string before = folder.Listing();
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    Write(*save, GetParam().written);
    // Destroying the save file without a commit is the discard itself, so it has to happen before
    // the folder is listed.
    save.reset();
    opened.reset();  // on Windows the source cannot be read while a run holds it

    EXPECT_EQ(folder.Listing(), before);
    if (GetParam().existing) {
        // The listing compares names only; a file emptied or partly overwritten would show up here
        // alone.
        EXPECT_EQ(ReadBytes(folder / "out.html"), "old\r\n");
    }
    EXPECT_EQ(ReadBytes(source), kSource);
}

INSTANTIATE_TEST_SUITE_P(Cases, Discard,
                         ::testing::Values(DiscardCase{"NewNothingWritten", false, ""},
                                           DiscardCase{"NewPartlyWritten", false, "<html>\r\n"},
                                           DiscardCase{"ExistingNothingWritten", true, ""},
                                           DiscardCase{"ExistingPartlyWritten", true, "<html>\r\n"}),
                         kovrin::testing::RowName());

}  // namespace
}  // namespace kovrin::platform
