/*
 * Checks the conversions between UTF-16 and UTF-8 that the form uses for its text, and the path
 * conversions built on them. Well-formed text must survive both directions unchanged; malformed
 * input must give U+FFFD in place of what cannot be converted, while its valid neighbours are
 * kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "form/Text.h"
#include "tests/support/RowName.h"

namespace kovrin::form {
namespace {

using testing::PrintTo;

struct TextRow {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

class BothWays : public ::testing::TestWithParam<TextRow> {};

// One row serves both directions, so only well-formed text belongs here: a replaced character
// could not be turned back.
TEST_P(BothWays, Convert) {
    EXPECT_EQ(Utf8FromUtf16(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(Utf16FromUtf8(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BothWays,
    ::testing::Values(TextRow{"empty", u"", ""}, TextRow{"ascii", u"a b\\c.txt", "a b\\c.txt"},
                      TextRow{"twoBytes", u"\u00E9", "\xC3\xA9"},
                      TextRow{"japanese", u"日本語ﾃｷｽﾄ", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xEF\xBE\x83\xEF\xBD\xB7\xEF\xBD\xBD\xEF\xBE\x84"},
                      TextRow{"surrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                      TextRow{"highestCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"}),
    testing::RowName());

// The input is `utf16` in ToUtf8 and `utf8` in ToUtf16; the other field holds the expected result.
struct OneWayRow {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

class ToUtf8 : public ::testing::TestWithParam<OneWayRow> {};

TEST_P(ToUtf8, ReplacesWhatCannotBeConverted) {
    EXPECT_EQ(Utf8FromUtf16(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Rows, ToUtf8,
                         ::testing::Values(OneWayRow{"loneHighSurrogate", std::u16string{u'a', char16_t{0xD800}, u'b'},
                                                     "a\xEF\xBF\xBD" "b"},
                                           OneWayRow{"loneLowSurrogate", std::u16string{char16_t{0xDC00}},
                                                     "\xEF\xBF\xBD"},
                                           OneWayRow{"highSurrogateAtTheEnd", std::u16string{u'x', char16_t{0xDBFF}},
                                                     "x\xEF\xBF\xBD"}),
                         testing::RowName());

class ToUtf16 : public ::testing::TestWithParam<OneWayRow> {};

TEST_P(ToUtf16, ReplacesEachBadByte) {
    EXPECT_EQ(Utf16FromUtf8(GetParam().utf8), GetParam().utf16);
}

// One U+FFFD for each bad byte, not for each sequence: the two bytes E6 97 give two and the
// encoded surrogate ED A0 80 gives three. The literal "\x80" "b" is split because b is a hex digit
// and would otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToUtf16,
    ::testing::Values(OneWayRow{"strayContinuation", u"a\uFFFDb", "a\x80" "b"},
                      OneWayRow{"cutShort", u"\uFFFD\uFFFD", "\xE6\x97"},
                      OneWayRow{"overlong", u"\uFFFD\uFFFD", "\xC0\xAF"},
                      OneWayRow{"encodedSurrogate", u"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},
                      OneWayRow{"pastTheLastCodePoint", u"\uFFFD\uFFFD\uFFFD\uFFFD", "\xF4\x90\x80\x80"},
                      OneWayRow{"shiftJisBytes", u"\uFFFD\uFFFD", "\x93\xFA"}),
    testing::RowName());

TEST(PathText, PathsTakeTheTextsUtf8) {
    const std::u16string text = u"/文書/メモ.txt";
    EXPECT_EQ(TextFromPath(PathFromText(text)), text);
    // Read back as u8string, which is UTF-8 on each system, unlike the path's native form.
    const std::u8string utf8 = PathFromText(text).u8string();
    EXPECT_EQ(std::string(utf8.begin(), utf8.end()), "/文書/メモ.txt");
}

}  // namespace
}  // namespace kovrin::form
