/*
 * Checks the conversions between UTF-16, UTF-8 and file system paths, mostly with tables of rows
 * that each drive one parameterised test. Well-formed text must convert exactly in both
 * directions, while malformed text is either replaced by U+FFFD or refused with an empty optional,
 * depending on the function called. Further tables cut a UTF-16 byte stream at awkward places and
 * probe the edges of each UTF-8 sequence length. The last test takes a single typed path through
 * the path functions and back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/Unicode.h"
#include "tests/support/RowName.h"

namespace kovrin::text {
namespace {

using testing::PrintTo;

// Both texts are well formed, so each is the exact result expected from converting the other.
struct TextRow {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

class BothWays : public ::testing::TestWithParam<TextRow> {};

// On well-formed text the replacing and the refusing conversion have to agree, and the way back
// must restore the same units.
TEST_P(BothWays, ConvertExactly) {
    EXPECT_EQ(Utf8FromUtf16OrReplace(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(Utf8FromUtf16OrRefuse(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(Utf16FromUtf8OrReplace(GetParam().utf8), GetParam().utf16);
    EXPECT_TRUE(IsWellFormedUtf16(GetParam().utf16));
}

// The rows sit at the limits of the ranges: U+10FFFF needs the last surrogate pair and the last
// four-byte sequence, while U+D7FF and U+E000 enclose the surrogates and must not be taken for
// them.
INSTANTIATE_TEST_SUITE_P(
    Rows, BothWays,
    ::testing::Values(
        TextRow{"empty", u"", ""}, TextRow{"ascii", u"a b\\c.txt", "a b\\c.txt"},
        TextRow{"twoBytes", u"\u00E9", "\xC3\xA9"},
        TextRow{"japanese", u"日本語ﾃｷｽﾄ",
                "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xEF\xBE\x83\xEF\xBD\xB7\xEF\xBD\xBD\xEF\xBE\x84"},
        TextRow{"surrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        TextRow{"highestCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        TextRow{"lastBeforeTheSurrogates", u"\uD7FF", "\xED\x9F\xBF"},
        TextRow{"firstAfterTheSurrogates", u"\uE000", "\xEE\x80\x80"}),
    testing::RowName());

// LoneSurrogate reads utf16 as the input and utf8 as the result; ToUtf16 uses the same fields the
// other way round. Neither row type can convert back, since U+FFFD does not tell what it replaced.
struct OneWayRow {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

// A lone surrogate has no UTF-8 form: replaced by U+FFFD, or refused.
class LoneSurrogate : public ::testing::TestWithParam<OneWayRow> {};

TEST_P(LoneSurrogate, IsReplacedOrRefused) {
    EXPECT_EQ(Utf8FromUtf16OrReplace(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(Utf8FromUtf16OrRefuse(GetParam().utf16), std::nullopt);
    EXPECT_FALSE(IsWellFormedUtf16(GetParam().utf16));
    EXPECT_EQ(PathFromUtf16OrRefuse(GetParam().utf16), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoneSurrogate,
    ::testing::Values(OneWayRow{"high", std::u16string{u'a', char16_t{0xD800}, u'b'},
                                "a\xEF\xBF\xBD"
                                "b"},
                      OneWayRow{"low", std::u16string{char16_t{0xDC00}}, "\xEF\xBF\xBD"},
                      OneWayRow{"highAtTheEnd", std::u16string{u'x', char16_t{0xDBFF}}, "x\xEF\xBF\xBD"},
                      OneWayRow{"lowBeforeHigh", std::u16string{char16_t{0xDC00}, char16_t{0xD800}},
                                "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      OneWayRow{"twoHighsThenALow",
                                std::u16string{char16_t{0xD800}, char16_t{0xD800}, char16_t{0xDC00}},
                                "\xEF\xBF\xBD\xF0\x90\x80\x80"}),
    testing::RowName());

class ToUtf16 : public ::testing::TestWithParam<OneWayRow> {};

// The count of U+FFFD follows the bytes, not the broken sequences: E6 97, the first two bytes of a
// three-byte character, gives two.
TEST_P(ToUtf16, ReplacesEachBadByte) {
    EXPECT_EQ(Utf16FromUtf8OrReplace(GetParam().utf8), GetParam().utf16);
}

// ED A0 80 would decode to the surrogate D800 and F4 90 80 80 to 110000, one past the last code
// point, so they give three and four replacements.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToUtf16,
    ::testing::Values(OneWayRow{"strayContinuation", u"a\uFFFDb",
                                "a\x80"
                                "b"},
                      OneWayRow{"cutShort", u"\uFFFD\uFFFD", "\xE6\x97"},
                      OneWayRow{"overlong", u"\uFFFD\uFFFD", "\xC0\xAF"},
                      OneWayRow{"encodedSurrogate", u"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},
                      OneWayRow{"pastTheLastCodePoint", u"\uFFFD\uFFFD\uFFFD\uFFFD", "\xF4\x90\x80\x80"},
                      OneWayRow{"shiftJisBytes", u"\uFFFD\uFFFD", "\x93\xFA"}),
    testing::RowName());

// A piece of a UTF-16 source: what it converts and what it leaves to the next piece.
struct PieceRow {
    const char* name;
    std::string bytes;  // little-endian; each row runs big-endian too, every unit's bytes swapped
    // False means more bytes follow, so an incomplete end is left unconverted; true means it has
    // to be replaced.
    bool last;
    std::string utf8;
    // Bytes consumed from the start of the piece, a cut-off unit included once it has been
    // replaced.
    std::size_t used;
};

class Utf16Piece : public ::testing::TestWithParam<PieceRow> {};

TEST_P(Utf16Piece, ConvertsWholeCharactersAndLeavesTheRest) {
    const PieceRow& row = GetParam();
    std::string swapped = row.bytes;
    // Swaps whole units only, so an odd last byte keeps its place: 61 00 62 becomes 00 61 62.
    // Writing the bound as i + 1 < size() also holds for an empty string, where size() - 1 would
    // wrap around.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    for (const bool bigEndian : {false, true}) {
        // No row expects 99, so a conversion that leaves used unset fails even where 0 is the
        // right answer.
        std::size_t used = 99;
        EXPECT_EQ(Utf8FromUtf16BytesOrReplace(bigEndian ? swapped : row.bytes, bigEndian, row.last, used),
                  row.utf8)
            << "big-endian " << bigEndian;
        EXPECT_EQ(used, row.used) << "big-endian " << bigEndian;
    }
}

// 3D D8 is the high surrogate D83D, which 00 DE completes to U+1F600. At the end of a piece that
// is not the last it stays unread, so "a" before it gives used 2 out of 4 bytes. In the last piece
// a high surrogate and a cut-off byte after it give one U+FFFD each. Lengths are passed to
// std::string because the bytes include zeros, which would end a plain literal early.
INSTANTIATE_TEST_SUITE_P(
    Rows, Utf16Piece,
    ::testing::Values(PieceRow{"nothing", "", true, "", 0},
                      PieceRow{"japanese", std::string("\xE5\x65\x2C\x67\x0A\x00", 6), false, "日本\n", 6},
                      PieceRow{"pair", std::string("\x3D\xD8\x00\xDE", 4), false, "\U0001F600", 4},
                      PieceRow{"highAtTheEndWaits", std::string("a\0\x3D\xD8", 4), false, "a", 2},
                      PieceRow{"highAtTheEndOfTheLast", std::string("a\0\x3D\xD8", 4), true, "a\xEF\xBF\xBD",
                               4},
                      PieceRow{"cutOffUnitWaits", std::string("a\0b", 3), false, "a", 2},
                      PieceRow{"cutOffUnitOfTheLast", std::string("a\0b", 3), true, "a\xEF\xBF\xBD", 3},
                      PieceRow{"highAndACutOffUnitWait", std::string("\x3D\xD8\x00", 3), false, "", 0},
                      PieceRow{"highAndACutOffUnitOfTheLast", std::string("\x3D\xD8\x00", 3), true,
                               "\xEF\xBF\xBD\xEF\xBF\xBD", 3},
                      PieceRow{"loneLow", std::string("\x00\xDE", 2), false, "\xEF\xBF\xBD", 2},
                      PieceRow{"highBeforeALetter",
                               std::string("\x3D\xD8"
                                           "a\0",
                                           4),
                               false,
                               "\xEF\xBF\xBD"
                               "a",
                               4}),
    testing::RowName());

// The code points and references the encoders of typed text build on, at the edges of each
// sequence length.
struct SequenceRow {
    const char* name;
    std::string utf8;
    std::size_t length;  // 0: no well-formed sequence starts there
    char32_t codePoint;
    // The whole reference, in upper-case hex digits without leading zeros.
    std::string reference;
};

class Utf8Sequence : public ::testing::TestWithParam<SequenceRow> {};

TEST_P(Utf8Sequence, LengthCodePointAndReference) {
    const SequenceRow& row = GetParam();
    // Ends the row on a wrong length, because the text is cut by that length further down.
    ASSERT_EQ(Utf8SequenceLength(row.utf8), row.length);
    // Without a sequence there is nothing to decode, so codePoint and reference go unread in these
    // rows.
    if (row.length == 0) return;
    EXPECT_EQ(CodePointOfUtf8(std::string_view(row.utf8).substr(0, row.length)), row.codePoint);
    // Starts with a letter to show that the reference is appended and what stood there is kept.
    std::string reference = "x";
    AppendCharacterReference(reference, row.codePoint);
    EXPECT_EQ(reference, "x" + row.reference);
}

// The overlong rows hold values that fit a shorter form: C1 BF would be 7F and E0 9F BF would be
// 7FF. "A tail" and "あい" go on after their first character, so the length must cover that
// character alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8Sequence,
    ::testing::Values(
        SequenceRow{"nothing", "", 0, 0, ""}, SequenceRow{"zeroByte", std::string(1, '\0'), 1, 0, "&#x0;"},
        SequenceRow{"ascii", "A tail", 1, 0x41, "&#x41;"},
        SequenceRow{"firstOfTwo", "\xC2\x80", 2, 0x80, "&#x80;"},
        SequenceRow{"lastOfTwo", "\xDF\xBF", 2, 0x7FF, "&#x7FF;"},
        SequenceRow{"firstOfThree", "\xE0\xA0\x80", 3, 0x800, "&#x800;"},
        SequenceRow{"hiragana", "あい", 3, 0x3042, "&#x3042;"},
        SequenceRow{"firstOfFour", "\xF0\x90\x80\x80", 4, 0x10000, "&#x10000;"},
        SequenceRow{"lastOfFour", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, "&#x10FFFF;"},
        SequenceRow{"continuationAlone", "\x80", 0, 0, ""}, SequenceRow{"overlongTwo", "\xC1\xBF", 0, 0, ""},
        SequenceRow{"overlongThree", "\xE0\x9F\xBF", 0, 0, ""},
        SequenceRow{"surrogate", "\xED\xA0\x80", 0, 0, ""},
        SequenceRow{"pastTheLast", "\xF4\x90\x80\x80", 0, 0, ""},
        SequenceRow{"cutShort", "\xE3\x81", 0, 0, ""}, SequenceRow{"badThirdByte", "\xE3\x81\x41", 0, 0, ""}),
    testing::RowName());

TEST(PathText, PathsOfTypedTextConvertBothWays) {
    const std::u16string typed = u"/文書/メモ\U0001F600.txt";
    const std::optional<std::filesystem::path> path = PathFromUtf16OrRefuse(typed);
    // The path is dereferenced in the checks below, so an empty result has to end the test here.
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(Utf16FromPathOrReplace(*path), typed);
    EXPECT_EQ(Utf8FromPathOrReplace(*path), "/文書/メモ\U0001F600.txt");
    EXPECT_EQ(PathFromUtf8OrReplace("/文書/メモ\U0001F600.txt"), *path);
    // Made from the same characters as the system's own conversion makes it.
    EXPECT_EQ(*path, std::filesystem::path(u"/文書/メモ\U0001F600.txt"));
}

}  // namespace
}  // namespace kovrin::text
