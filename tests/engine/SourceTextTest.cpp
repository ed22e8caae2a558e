// What a run makes of a source's first bytes: its line end, its byte order mark, a UTF-16 text
// read as UTF-8 a piece at a time, the encoding the page declares and the rule that follows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "engine/SourceText.h"
#include "engine/TextLayout.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

using kovrin::testing::PrintTo;
using testing::MemorySource;

// Checks how the engine reads a source, in three table-driven suites and one plain test. The rows
// reach their tests through GetParam, and the sources are strings in memory handed to FindLineEnd,
// Utf16Source or OpenSourceText. The line end and UTF-16 tests repeat each row with several chunk
// sizes, since the result must not depend on how the bytes arrive. Utf16Source's text is held
// against the reference's conversion, FailingSource makes its reads fail part way, and the last
// suite checks the decisions that OpenSourceText returns together in one SourceText.
struct LineEndRow {
    const char* name;
    std::string text;
    LineEnd lineEnd;
};

class FindsLineEnd : public ::testing::TestWithParam<LineEndRow> {};

TEST_P(FindsLineEnd, FromTheFirstCrOrLf) {
    const LineEndRow& row = GetParam();
    // Chunk sizes from a single byte up to the largest number there is must all give the same
    // answer.
    for (const std::int64_t chunk :
         {std::int64_t{1}, std::int64_t{7}, std::numeric_limits<std::int64_t>::max()}) {
        MemorySource file(row.text, chunk);
        EXPECT_EQ(FindLineEnd(file, static_cast<std::int64_t>(row.text.size())), row.lineEnd)
            << "chunk " << chunk;
    }
}

// The search reads 64 KiB at a time.
const std::string kBlock(std::size_t{64} << 10, 'x');

// The first line end decides and later ones count for nothing; a text with none, or an empty one,
// counts as CR LF. kBlock.substr(1) is 65535 bytes, so the CR after it is the last byte of the
// first 65536-byte block, and the byte that tells CR LF from a lone CR is the first of the next
// block.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindsLineEnd,
    ::testing::Values(LineEndRow{"empty", "", LineEnd::CrLf}, LineEndRow{"noLineEnd", "abc", LineEnd::CrLf},
                      LineEndRow{"crLf", "a\r\nb\nc\r", LineEnd::CrLf},
                      LineEndRow{"lf", "a\nb\r\n", LineEnd::Lf},
                      LineEndRow{"lfBeforeCrLf", "\n\r\n", LineEnd::Lf},
                      LineEndRow{"cr", "a\rb\r\n", LineEnd::Cr}, LineEndRow{"crCr", "\r\r\n", LineEnd::Cr},
                      LineEndRow{"crAtTheEnd", "a\r", LineEnd::Cr},
                      // Whatever stands before it: a lead byte does not hide the first one.
                      LineEndRow{"afterALeadByte", "\x82\r\nx\n", LineEnd::CrLf},
                      LineEndRow{"crLfAcrossTheFirstBlock", kBlock.substr(1) + "\r\nx\n", LineEnd::CrLf},
                      LineEndRow{"crAtTheEndOfTheFirstBlock", kBlock.substr(1) + "\rx\r\n", LineEnd::Cr},
                      LineEndRow{"lfInTheThirdBlock", kBlock + kBlock + "y\n", LineEnd::Lf},
                      LineEndRow{"noneInThreeBlocks", kBlock + kBlock + kBlock, LineEnd::CrLf}),
    testing::RowName());

// A UTF-16 source read through Utf16Source, its pieces cut anywhere, against the reference's
// conversion of the whole.
struct Utf16Row {
    const char* name;
    // Little-endian, starting with its mark, as Utf16Le writes it; the test makes the big-endian
    // form itself.
    std::string source;
};

class ReadsUtf16 : public ::testing::TestWithParam<Utf16Row> {};

// The small sizes, odd and even, put the ends of the pieces at many different places within
// characters; the last is larger than any row's source.
constexpr std::size_t kPieceSizes[] = {1, 4, 5, 6, 7, 8, 9, 64, std::size_t{1} << 16};

TEST_P(ReadsUtf16, AsTheReferenceDoesWhereverThePiecesEnd) {
    const std::string& source = GetParam().source;
    // Taken once from the little-endian source: both byte orders, and all sizes of piece and
    // chunk, must give this same text.
    const std::string expected = reference::TextOf(source, ConversionOptions{}).bytes;
    const auto size = static_cast<std::int64_t>(source.size());
    const testing::BytesAsTyped encoder;
    for (const bool bigEndian : {false, true}) {
        std::string ordered = source;
        if (bigEndian) {
            // Swapping the first pair turns the mark FF FE into FE FF as well. The bound i + 1
            // leaves an odd last byte where it is: of the 11 bytes of cutOffLastUnit five pairs
            // are swapped and the last byte stays.
            for (std::size_t i = 0; i + 1 < ordered.size(); i += 2) std::swap(ordered[i], ordered[i + 1]);
        }
        for (const std::size_t pieceSize : kPieceSizes) {
            for (const std::int64_t chunk : {std::int64_t{1}, std::int64_t{3}, std::int64_t{1} << 20}) {
                MemorySource file(ordered, chunk);
                Utf16Source text(file, size, bigEndian, encoder, pieceSize);
                // The length is that of the UTF-8 text, not of the source, and has to be right
                // before a byte is read, because the loop below runs up to it.
                ASSERT_EQ(text.Length(), static_cast<std::int64_t>(expected.size()));
                SourceReader reader(text, text.Length(), 5);
                std::string read;
                // One byte at a time in rising order, so that each position of the text is asked
                // for, also those inside a character.
                for (std::int64_t pos = 0; pos < text.Length(); pos += 1) read += reader.Fetch(pos, 1)[0];
                ASSERT_EQ(read, expected)
                    << "piece " << pieceSize << " chunk " << chunk << " big-endian " << bigEndian;
                // Back to the start: the conversion starts over.
                char first = '\0';
                // An empty text has no first byte, so a read of one byte could not return 1.
                if (!expected.empty()) {
                    ASSERT_EQ(text.ReadAt(0, &first, 1), 1);
                    EXPECT_EQ(first, expected[0]);
                }
            }
        }
    }
}

// Takes code units, not characters, so that a row can hold half of a surrogate pair. Each unit
// goes out low byte first: 0x0041 becomes 41 00 and 0xD83D becomes 3D D8.
std::string Utf16Le(const std::u16string& units) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// In loneSurrogates no high half is directly followed by a low one, so none of them makes a pair:
// 0xDC00 before 0xD83D is the wrong order. The added "x" gives two sources an odd length; in the
// last row that single byte stands where the low half of the pair would have begun.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadsUtf16,
    ::testing::Values(
        Utf16Row{"markAlone", Utf16Le(u"")},
        Utf16Row{"japaneseAndLineEnds", Utf16Le(u"吾輩は猫である。\r\n名前はまだ無い。\r\n\r\nA")},
        Utf16Row{"pairs", Utf16Le(u"a\U0001F600\U0001F600b\U00020B9F")},
        Utf16Row{"loneSurrogates",
                 Utf16Le(std::u16string{u'a', char16_t{0xD800}, u'b', char16_t{0xDC00}, char16_t{0xD83D}})},
        Utf16Row{"cutOffLastUnit", Utf16Le(u"日本\U0001F600") + "x"},
        Utf16Row{"highSurrogateThenACutOffUnit", Utf16Le(std::u16string{u'a', char16_t{0xD83D}}) + "x"}),
    testing::RowName());

// A source that cannot be read at `failsAt` and after.
class FailingSource final : public SourceFile {
public:
    FailingSource(std::string bytes, std::int64_t failsAt) : bytes_(std::move(bytes)), failsAt_(failsAt) {}
    // The full size, whatever failsAt_ is, so that the failure shows in the reads and not in the
    // length.
    std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override {
        if (offset >= failsAt_) return -1;
        // A read that begins before failsAt_ is served from a copy cut there, so it can come back
        // short without an error; the -1 comes with the next read, at failsAt_ itself.
        MemorySource file(bytes_.substr(0, static_cast<std::size_t>(failsAt_)));
        return file.ReadAt(offset, buffer, count);
    }

private:
    std::string bytes_;
    std::int64_t failsAt_;
};

TEST(Utf16Reading, AReadFailureAnywhereLeavesNoLength) {
    const std::string source = Utf16Le(u"一二三四五六七八九十");
    // The source is 22 bytes: the mark and ten units. Starting at 2 leaves the mark readable, and
    // the odd values cut a unit in half: with 5, the second unit has its low byte but not its high
    // one.
    for (std::int64_t failsAt = 2; failsAt < static_cast<std::int64_t>(source.size()); ++failsAt) {
        FailingSource file(source, failsAt);
        const testing::BytesAsTyped encoder;
        Utf16Source text(file, static_cast<std::int64_t>(source.size()), false, encoder, 4);
        // A failed read must not pass for the end of the source, which is a valid end even in the
        // middle of a unit, as cutOffLastUnit shows.
        EXPECT_EQ(text.Length(), -1) << failsAt;
    }
}

// What OpenSourceText decides from the options and the first bytes.
struct DecisionRow {
    const char* name;
    std::string source;
    ConversionOptions options;
    std::int32_t charCodeIndex;  // the index the page declares
    // Follows the index only while the page has both the frame and the charset declaration; with
    // either off the rows expect ShiftJis, though the index stays 2.
    Encoding headEncoding;
    // Depends on the declaration but not on the frame: EUC-JP without the frame keeps
    // EveryLineEnd, without the meta it falls back to ShiftJis.
    BreakRule rule;
    LineEnd lineEnd;
    std::int64_t size;  // the text's length
};

// The index is passed on unchecked, since rows use -1 for no selection and 4 for a value past the
// last one.
ConversionOptions Declaring(std::int32_t index, bool charCode = true, bool frame = true) {
    ConversionOptions options;
    options.charCodeIndex = index;
    options.charCode = charCode;
    options.tagHeader = frame;
    return options;
}

// The index given here counts only when the source does not tell: Found(3) ends as 1 for kSjis but
// stays 3 for plain ASCII.
ConversionOptions Found(std::int32_t otherwise) {
    ConversionOptions options = Declaring(otherwise);
    options.charCodeFromSource = true;
    return options;
}

class Decides : public ::testing::TestWithParam<DecisionRow> {};

TEST_P(Decides, EncodingRuleAndLineEnd) {
    const DecisionRow& row = GetParam();
    MemorySource file(row.source);
    const SourceText text = OpenSourceText(file, static_cast<std::int64_t>(row.source.size()), row.options,
                                           testing::BytesAsTyped());
    EXPECT_EQ(text.options.charCodeIndex, row.charCodeIndex);
    EXPECT_EQ(text.headEncoding, row.headEncoding);
    EXPECT_EQ(text.layout.rule, row.rule);
    EXPECT_EQ(text.layout.lineEnd, row.lineEnd);
    // Counted after a mark is dropped and UTF-16 is converted: the six bytes of utf8MarkDropped
    // leave 3, the four of utf16NoneSelected leave 1.
    EXPECT_EQ(text.size, row.size);
}

// Sixteen bytes of two-byte characters and an LF make the 17 that its rows expect.
const std::string kSjis =
    "\x8C\xE1\x94\x79\x82\xCD\x94\x4C\x82\xC5\x82\xA0\x82\xE9\x81\x42\n";  // 吾輩は猫である。
// Also 17 bytes, but ended by a CR, so that its rows expect another line end than those of kSjis.
const std::string kEuc = "\xB8\xE3\xC7\xDA\xA4\xCF\xC7\xAD\xA4\xC7\xA4\xA2\xA4\xEB\xA1\xA3\r";

// Sources with zero bytes are given with their length, as the first zero would otherwise end them.
// The mark and the "a" after it are separate literals because "a" is a hex digit and would be
// taken into the escape. For UTF-16 the index becomes 3 and the rule EveryLineEnd whatever was
// selected, even without the declaration; a UTF-8 mark is dropped but leaves a selected index of 1
// as it is.
INSTANTIATE_TEST_SUITE_P(
    Rows, Decides,
    ::testing::Values(DecisionRow{"shiftJisAsLabelled", kSjis, Declaring(1), 1, Encoding::ShiftJis,
                                  BreakRule::ShiftJis, LineEnd::Lf, 17},
                      DecisionRow{"eucJpAsLabelled", kEuc, Declaring(2), 2, Encoding::EucJp,
                                  BreakRule::EveryLineEnd, LineEnd::Cr, 17},
                      DecisionRow{"eucJpWithoutTheFrame", kEuc, Declaring(2, true, false), 2,
                                  Encoding::ShiftJis, BreakRule::EveryLineEnd, LineEnd::Cr, 17},
                      DecisionRow{"eucJpWithoutTheMeta", kEuc, Declaring(2, false), 2, Encoding::ShiftJis,
                                  BreakRule::ShiftJis, LineEnd::Cr, 17},
                      DecisionRow{"utf8Labelled", "\xE3\x80\x82\r\n", Declaring(3), 3, Encoding::Utf8,
                                  BreakRule::EveryLineEnd, LineEnd::CrLf, 5},
                      DecisionRow{"pastTheLastIsIso2022Jp", "a", Declaring(4), 4, Encoding::Iso2022Jp,
                                  BreakRule::ShiftJis, LineEnd::CrLf, 1},
                      DecisionRow{"noneSelected", "a", Declaring(-1), -1, Encoding::ShiftJis,
                                  BreakRule::ShiftJis, LineEnd::CrLf, 1},
                      DecisionRow{"foundShiftJis", kSjis, Found(3), 1, Encoding::ShiftJis,
                                  BreakRule::ShiftJis, LineEnd::Lf, 17},
                      DecisionRow{"foundEucJp", kEuc, Found(3), 2, Encoding::EucJp, BreakRule::EveryLineEnd,
                                  LineEnd::Cr, 17},
                      DecisionRow{"asciiCantTell", "abc\r\n", Found(3), 3, Encoding::Utf8,
                                  BreakRule::EveryLineEnd, LineEnd::CrLf, 5},
                      DecisionRow{"emptyCantTell", "", Found(0), 0, Encoding::Iso2022Jp, BreakRule::ShiftJis,
                                  LineEnd::CrLf, 0},
                      DecisionRow{"utf8MarkDropped",
                                  "\xEF\xBB\xBF"
                                  "a\nb",
                                  Found(0), 3, Encoding::Utf8, BreakRule::EveryLineEnd, LineEnd::Lf, 3},
                      DecisionRow{"utf8MarkDroppedWhateverIsLabelled",
                                  "\xEF\xBB\xBF"
                                  "a\nb",
                                  Declaring(1), 1, Encoding::ShiftJis, BreakRule::ShiftJis, LineEnd::Lf, 3},
                      DecisionRow{"utf16IsUtf8WhateverIsLabelled",
                                  std::string("\xFF\xFE"
                                              "a\0\r\0",
                                              6),
                                  Declaring(1), 3, Encoding::Utf8, BreakRule::EveryLineEnd, LineEnd::Cr, 2},
                      DecisionRow{"utf16WithoutTheMetaStillUtf8", std::string("\xFE\xFF\0a\0\n", 6),
                                  Declaring(2, false), 3, Encoding::Utf8, BreakRule::EveryLineEnd,
                                  LineEnd::Lf, 2},
                      DecisionRow{"utf16NoneSelected", std::string("\xFE\xFF\0a", 4), Declaring(-1), 3,
                                  Encoding::Utf8, BreakRule::EveryLineEnd, LineEnd::CrLf, 1}),
    testing::RowName());

}  // namespace
}  // namespace kovrin
