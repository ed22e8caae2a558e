// The identity of a file: the same whatever name leads to it, another for any other file, and
// nothing where no file can be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>

#include "platform/FileIdentity.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"

namespace kovrin::platform {
namespace {

namespace fs = std::filesystem;
using kovrin::testing::PrintTo;
using kovrin::testing::TempFolder;

// A constant rather than a macro, so the rows for Windows are compiled on every system and only
// skipped at run time.
constexpr bool kWindows = fs::path::preferred_separator == '\\';

// Other still demands an identity, one that differs from a.txt's; None demands that there is no
// identity at all.
enum class Expect { Same, Other, None };

// A folder holding a.txt and the folder sub; `name` makes a path there, and the row tells how
// its identity compares with a.txt's as it was before.
struct NameRow {
    const char* name;
    // Called after a.txt's identity has been taken, so a row is free to change the folder, even to
    // put another file under the name a.txt.
    std::function<fs::path(const TempFolder&)> make;  // an empty path: not on this system
    Expect expect;
    bool windowsOnly = false;
};

// Windows lets only some users make symbolic links.
fs::path Link(const TempFolder& folder, const fs::path& target, const char* name) {
    // With an error code the call does not throw where links are not allowed. The empty path
    // returned instead makes the test skip the row. The target need not exist, which the dangling
    // link relies on.
    std::error_code error;
    fs::create_symlink(target, folder / name, error);
    return error ? fs::path() : folder / name;
}

class Names : public ::testing::TestWithParam<NameRow> {};

TEST_P(Names, IdentifyTheFile) {
    const NameRow& row = GetParam();
    if (row.windowsOnly && !kWindows) GTEST_SKIP() << "a rule of Windows names";
    TempFolder folder;
    // The row anotherFile writes these same three bytes to b.txt, so equal content must not make
    // two files equal.
    folder.Write("a.txt", "a\r\n");
    fs::create_directory(folder / "sub");
    // This has to come before row.make: taken after the rename row, it would be the new file's
    // identity and the comparison would prove nothing.
    const std::optional<FileIdentity> original = IdentifyFile(folder / "a.txt");
    ASSERT_TRUE(original.has_value());
    const fs::path path = row.make(folder);
    if (path.empty()) GTEST_SKIP() << "this system made no such name";
    const std::optional<FileIdentity> identity = IdentifyFile(path);
    switch (row.expect) {
        case Expect::Same:
            EXPECT_EQ(identity, original);
            break;
        case Expect::Other:
            // An empty optional would be None's result, and dereferencing it on the next line is
            // undefined, so the test has to stop here.
            ASSERT_TRUE(identity.has_value());
            EXPECT_NE(*identity, *original);
            break;
        case Expect::None:
            EXPECT_EQ(identity, std::nullopt);
            break;
    }
}

// The Same rows reach a.txt by another path, a hard link or a symbolic link, so links are
// followed; a dangling one leads to no file and gives nothing. A folder does have an identity, but
// a Windows device name has none. The relative row computes its path from the text alone, and
// lexically_proximate gives the full path back where no relative one exists, as between two
// drives.
INSTANTIATE_TEST_SUITE_P(
    Rows, Names,
    ::testing::Values(
        NameRow{"theSameName", [](const TempFolder& f) { return f / "a.txt"; }, Expect::Same},
        NameRow{"anotherSpelling", [](const TempFolder& f) { return f / "sub" / ".." / "." / "a.txt"; },
                Expect::Same},
        NameRow{"relativeToTheCurrentFolder",
                [](const TempFolder& f) { return (f / "a.txt").lexically_proximate(fs::current_path()); },
                Expect::Same},
        NameRow{"aHardLink",
                [](const TempFolder& f) {
                    // The link differs from a.txt in both folder and file name, so nothing in the
                    // path's text could make the two match.
                    fs::create_hard_link(f / "a.txt", f / "sub" / "hard.txt");
                    return f / "sub" / "hard.txt";
                },
                Expect::Same},
        NameRow{"aSymbolicLink", [](const TempFolder& f) { return Link(f, f / "a.txt", "link.txt"); },
                Expect::Same},
        NameRow{"anotherFile", [](const TempFolder& f) { return f.Write("b.txt", "a\r\n"); }, Expect::Other},
        NameRow{"aFileRenamedOverTheName",
                [](const TempFolder& f) {
                    // The path is a.txt as before, but the file behind it is now the former b.txt.
                    // The identity must follow the file and not the name.
                    fs::rename(f.Write("b.txt", "b\r\n"), f / "a.txt");
                    return f / "a.txt";
                },
                Expect::Other},
        NameRow{"aFolder", [](const TempFolder& f) { return f / "sub"; }, Expect::Other},
        NameRow{"missing", [](const TempFolder& f) { return f / "missing.txt"; }, Expect::None},
        NameRow{"inAMissingFolder", [](const TempFolder& f) { return f / "missing" / "a.txt"; },
                Expect::None},
        NameRow{"aDanglingLink",
                [](const TempFolder& f) { return Link(f, f / "missing.txt", "dangling.txt"); }, Expect::None},
        NameRow{"otherCase", [](const TempFolder& f) { return f / "A.TXT"; }, Expect::Same, true},
        NameRow{"aDeviceName", [](const TempFolder& f) { return f / "NUL"; }, Expect::None, true},
        NameRow{"aDevicePath", [](const TempFolder&) { return fs::path(L"\\\\.\\NUL"); }, Expect::None,
                true}),
    kovrin::testing::RowName());

// This cannot be a row of the table above, where an empty path means that the row is skipped.
TEST(FileIdentity, EmptyPathNamesNoFile) {
    EXPECT_EQ(IdentifyFile(fs::path()), std::nullopt);
}

// Identifying a file must not need the access that the holder keeps from others.
TEST(FileIdentity, FileHeldByAnotherProgramIsIdentified) {
    TempFolder folder;
    const fs::path path = folder.Write("held.txt", "held\r\n");
    const std::optional<FileIdentity> before = IdentifyFile(path);
    ASSERT_TRUE(before.has_value());
    kovrin::testing::FileLockHolder holder(path);
    // Without a lock really held, the comparison below would pass and show nothing.
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(IdentifyFile(path), before);
}

TEST(FileIdentity, SetHoldsEachFileOnce) {
    TempFolder folder;
    std::unordered_set<FileIdentity, FileIdentityHash> seen;
    // The files stay in the folder while the set is in use, so the system cannot give a deleted
    // file's identity to a later one.
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) seen.insert(*IdentifyFile(folder.Write(name, name)));
    fs::create_hard_link(folder / "1.txt", folder / "4.txt");
    EXPECT_EQ(seen.size(), 3u);
    // 4.txt is a second name of 1.txt, so its identity must hash and compare equal and the insert
    // is refused. 5.txt is a new file and goes in as the fourth.
    EXPECT_FALSE(seen.insert(*IdentifyFile(folder / "4.txt")).second);
    EXPECT_TRUE(seen.insert(*IdentifyFile(folder.Write("5.txt", "5"))).second);
}

}  // namespace
}  // namespace kovrin::platform
