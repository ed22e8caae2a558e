/*
 * Checks ProposeSavePath, which turns the path of a source file into the path offered for the HTML
 * result by replacing the extension of the last path element, or adding one where there is none.
 * The paths in the table are UTF-8 and are converted on the way in and out, so the rows read the
 * same on each platform.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Paths.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

using kovrin::testing::PrintTo;

struct SavePathRow {
    const char* name;
    std::string source;
    std::string proposed;
    bool backslashSeparates = false;  // a backslash separates folders only on Windows
};

class SavePathRows : public ::testing::TestWithParam<SavePathRow> {};

// Going through char8_t makes the path class read the bytes as UTF-8; plain char would be read in
// the platform's native narrow encoding.
TEST_P(SavePathRows, Proposal) {
    // Where a backslash is an ordinary character, "D:\rel.2\readme" is one file name whose last
    // dot is in "rel.2", so the expected proposal would not hold.
    if (GetParam().backslashSeparates && std::filesystem::path::preferred_separator != '\\')
        GTEST_SKIP() << "a backslash is part of a file name here";
    const std::string& source = GetParam().source;
    const std::u8string proposed =
        ProposeSavePath(std::filesystem::path(std::u8string(source.begin(), source.end()))).u8string();
    EXPECT_EQ(std::string(proposed.begin(), proposed.end()), GetParam().proposed);
}

// Only the last dot of the file name starts an extension, and a dot at the very beginning does
// not: ".profile" gains ".html", while ".config.txt" loses ".txt". A trailing dot is replaced and
// not doubled. The other backslash rows hold everywhere, since their outcome is the same whether
// or not folders are recognised.
INSTANTIATE_TEST_SUITE_P(
    Rows, SavePathRows,
    ::testing::Values(
        SavePathRow{"windowsStyle", "D:\\data\\memo.txt", "D:\\data\\memo.html"},
        SavePathRow{"onlyTheLastDotCounts", "D:\\data\\memo.old.txt", "D:\\data\\memo.old.html"},
        SavePathRow{"noDotInTheName", "D:\\data\\readme", "D:\\data\\readme.html"},
        SavePathRow{"dotOnlyInAFolderName", "D:\\rel.2\\readme", "D:\\rel.2\\readme.html", true},
        SavePathRow{"dotInAFolderAndTheName", "D:\\rel.2\\memo.txt", "D:\\rel.2\\memo.html", true},
        SavePathRow{"driveRelative", "D:readme", "D:readme.html"},
        SavePathRow{"alreadyHtml", "/home/u/page.html", "/home/u/page.html"},
        SavePathRow{"posix", "/home/u/memo.txt", "/home/u/memo.html"},
        SavePathRow{"posixFolderDot", "/home/u.name/readme", "/home/u.name/readme.html"},
        SavePathRow{"japaneseFolderDot", "資料.2024/メモ", "資料.2024/メモ.html"},
        SavePathRow{"relativeNoDot", "readme", "readme.html"},
        SavePathRow{"currentFolderPrefix", "./-", "./-.html"},
        SavePathRow{"leadingDotOnly", ".profile", ".profile.html"},
        SavePathRow{"leadingDotInAFolder", "/home/u/.bashrc", "/home/u/.bashrc.html"},
        SavePathRow{"leadingDotAndExtension", ".config.txt", ".config.html"},
        SavePathRow{"trailingDot", "memo.", "memo.html"},
        SavePathRow{"japaneseName", "/home/u/日本語の文書.txt", "/home/u/日本語の文書.html"},
        SavePathRow{"empty", "", ".html"}),
    kovrin::testing::RowName());

}  // namespace
}  // namespace kovrin
