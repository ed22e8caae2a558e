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
};

class SavePathRows : public ::testing::TestWithParam<SavePathRow> {};

TEST_P(SavePathRows, Proposal) {
    const std::string& source = GetParam().source;
    const std::u8string proposed =
        ProposeSavePath(std::filesystem::path(std::u8string(source.begin(), source.end()))).u8string();
    EXPECT_EQ(std::string(proposed.begin(), proposed.end()), GetParam().proposed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SavePathRows,
    ::testing::Values(SavePathRow{"windowsStyle", "D:\\data\\memo.txt", "D:\\data\\memo.html"},
                      SavePathRow{"onlyTheLastDotCounts", "D:\\data\\memo.old.txt",
                                  "D:\\data\\memo.old.html"},
                      SavePathRow{"noDotAnywhere", "D:\\data\\readme", ".html"},
                      SavePathRow{"dotOnlyInAFolderName", "D:\\rel.2\\readme", "D:\\rel.html"},
                      SavePathRow{"alreadyHtml", "/home/u/page.html", "/home/u/page.html"},
                      SavePathRow{"posix", "/home/u/memo.txt", "/home/u/memo.html"},
                      SavePathRow{"posixFolderDot", "/home/u.name/readme", "/home/u.html"},
                      SavePathRow{"leadingDotOnly", ".profile", ".html"},
                      SavePathRow{"japaneseName", "/home/u/日本語の文書.txt", "/home/u/日本語の文書.html"},
                      SavePathRow{"empty", "", ".html"}),
    kovrin::testing::RowName());

}  // namespace
}  // namespace kovrin
