// Where a line of a message box's text is broken so the box stays on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RowName.h"
#include "tests/win32/WindowDriver.h"
#include "win32/BoxText.h"

namespace kovrin::testing {
namespace {

using kovrin::testing::PrintTo;

// Widths as a font gives them: a Latin letter or separator 1, any other character 2, a surrogate
// pair's width counted at its second half.
std::vector<int> Ends(std::wstring_view line) {
    std::vector<int> ends;
    int width = 0;
    for (const wchar_t unit : line) {
        if (unit < 0xD800 || unit > 0xDBFF) width += unit < 0x80 ? 1 : 2;
        ends.push_back(width);
    }
    return ends;
}

struct BreakRow {
    const char* name;
    std::wstring line;
    int maxWidth;
    std::wstring broken;
};

class BreakLine : public ::testing::TestWithParam<BreakRow> {};

TEST_P(BreakLine, BreaksAfterASeparatorElseAtTheLastCharacterThatFits) {
    const BreakRow& row = GetParam();
    const std::vector<int> ends = Ends(row.line);
    const std::wstring broken = win32::BreakLine(row.line, ends, row.maxWidth);
    EXPECT_EQ(Narrow(broken), Narrow(row.broken));
    std::wstring joined = broken;
    std::erase(joined, L'\n');
    EXPECT_EQ(Narrow(joined), Narrow(row.line)) << "only line feeds are added";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BreakLine,
    ::testing::Values(
        BreakRow{"ExactlyTheWidthStaysWhole", L"C:\\memo\\a.txt", 13, L"C:\\memo\\a.txt"},
        BreakRow{"AfterTheLastSeparatorThatFits", L"C:\\dir\\sub\\name.txt", 12, L"C:\\dir\\sub\\\nname.txt"},
        BreakRow{"AsOftenAsNeeded", L"C:\\aa\\bb\\cc\\dd\\ee", 6, L"C:\\aa\\\nbb\\cc\\\ndd\\ee"},
        BreakRow{"ForwardSlashes", L"//server/share/folder/file", 14, L"//server/\nshare/folder/\nfile"},
        BreakRow{"ANameWiderThanALineByCharacters", L"C:\\abcdefghij", 5, L"C:\\\nabcde\nfghij"},
        BreakRow{"JapaneseNamesByTheirWidth", L"C:\\議事録\\会議のメモ.txt", 12,
                 L"C:\\議事録\\\n会議のメモ.t\nxt"},
        BreakRow{"NeverInsideASurrogatePair",
                 L"ab\xD83D\xDE00"
                 L"cd",
                 2, L"ab\n\xD83D\xDE00\ncd"},
        BreakRow{"ACharacterWiderThanTheWidthAlone", L"議議", 1, L"議\n議"},
        BreakRow{"APairWiderThanTheWidthWhole", L"\xD83D\xDE00x", 1, L"\xD83D\xDE00\nx"}),
    RowName());

}  // namespace
}  // namespace kovrin::testing
