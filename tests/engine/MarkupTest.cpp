/*
 * Checks how paragraphs of plain text become HTML, at three levels: the whole body from
 * EngineBody, one paragraph from TagParagraph, and the br marks alone from InsertBr. Text is split
 * at an empty line, each paragraph may be wrapped in a p element, and line breaks may be marked
 * with br unless a tag stands next to them. The InsertBr tests also pin down how double-byte
 * characters can hide a line break. Expected texts are written out in full, except in the two byte
 * sweeps, which derive them from the lead byte rule.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/FileProc.h"
#include "engine/SourceReader.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

using kovrin::testing::PrintTo;

// The block size is the amount the reader takes at a time. It must never show in the result.
std::string Body(const std::string& source, bool tagP, bool tagBr, std::size_t block = 4096) {
    return testing::EngineBody(source, tagP, tagBr, block);
}

struct BodyRow {
    const char* name;
    std::string source;
    bool tagP;
    bool tagBr;
    std::string body;
};

class MarkupExamples : public ::testing::TestWithParam<BodyRow> {};

// Small blocks cut the source inside a CR LF and inside a separator, so a rule that looks only at
// the block in hand fails here.
TEST_P(MarkupExamples, Body) {
    const BodyRow& row = GetParam();
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{4096}})
        EXPECT_EQ(Body(row.source, row.tagP, row.tagBr, block), row.body) << "block " << block;
}

// One line break inside a paragraph and one separator, run through the four combinations of the
// two options.
const std::string kOneTwoThree = "One\r\nTwo\r\n\r\nThree";
// Holds the cases in which a br is left out: the line before the break ends with a tag, or the
// line after it begins with one. Only the break after "Text one" has neither.
const std::string kTags = "Text one\r\nText two\r\n<hr>\r\nText three\r\n<b>Bold</b>\r\nlast";

// A separator is CR LF twice; the paragraph keeps the first and the second is dropped. So A, three
// CR LF, B splits into A with its line break, and a paragraph that begins with an empty line. The
// break right before a closing p tag gets no br, but without p elements it does. An empty last
// paragraph writes nothing, which is why text ending with a separator has no extra p element. A
// zero byte cuts its own paragraph, and the next one still appears.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, MarkupExamples,
    ::testing::Values(
        BodyRow{"pAndBr", kOneTwoThree, true, true, "<p>\r\nOne<br>\r\nTwo\r\n</p>\r\n<p>\r\nThree</p>\r\n"},
        BodyRow{"pOnly", kOneTwoThree, true, false, "<p>\r\nOne\r\nTwo\r\n</p>\r\n<p>\r\nThree</p>\r\n"},
        BodyRow{"brOnly", kOneTwoThree, false, true, "One<br>\r\nTwo<br>\r\nThree"},
        BodyRow{"neither", kOneTwoThree, false, false, "One\r\nTwo\r\nThree"},
        BodyRow{"threeCrLf", "A\r\n\r\n\r\nB", true, true, "<p>\r\nA\r\n</p>\r\n<p>\r\n<br>\r\nB</p>\r\n"},
        BodyRow{"fourCrLf", "A\r\n\r\n\r\n\r\nB", true, true,
                "<p>\r\nA\r\n</p>\r\n<p>\r\n<br>\r\n</p>\r\n<p>\r\nB</p>\r\n"},
        BodyRow{"onlyFourCrLf", "\r\n\r\n\r\n\r\n", true, true,
                "<p>\r\n<br>\r\n</p>\r\n<p>\r\n<br>\r\n</p>\r\n"},
        BodyRow{"threeCrLfBrOnly", "A\r\n\r\n\r\nB", false, true, "A<br>\r\n<br>\r\nB"},
        BodyRow{"fourCrLfBrOnly", "A\r\n\r\n\r\n\r\nB", false, true, "A<br>\r\n<br>\r\nB"},
        BodyRow{"onlyFourCrLfBrOnly", "\r\n\r\n\r\n\r\n", false, true, "<br>\r\n<br>\r\n"},
        BodyRow{"endsWithSeparator", "A\r\n\r\n", true, true, "<p>\r\nA\r\n</p>\r\n"},
        BodyRow{"emptySource", "", true, true, ""},
        BodyRow{"tagLinesPAndBr", kTags, true, true,
                "<p>\r\nText one<br>\r\nText two\r\n<hr>\r\nText three\r\n<b>Bold</b>\r\nlast</p>\r\n"},
        BodyRow{"tagLinesBrOnly", kTags, false, true,
                "Text one<br>\r\nText two\r\n<hr>\r\nText three\r\n<b>Bold</b>\r\nlast"},
        BodyRow{"zeroFirstByteGivesNoParagraph", std::string("\0a\r\n\r\nb", 7), true, true,
                "<p>\r\nb</p>\r\n"},
        // A line break right before a 0x00 ends the text, as one before "</p>" does.
        BodyRow{"zeroAfterLineBreakEndsTheText", std::string("a\r\nb\r\n\0c\r\n\r\nd", 14), true, true,
                "<p>\r\na<br>\r\nb\r\n</p>\r\n<p>\r\nd</p>\r\n"},
        BodyRow{"zeroAfterLineBreakBrOnly", std::string("a\r\nb\r\n\0c", 9), false, true,
                "a<br>\r\nb<br>\r\n"},
        BodyRow{"zeroBeforeLineFeed", std::string("a\r\0\nb", 6), true, true, "<p>\r\na\r</p>\r\n"}),
    kovrin::testing::RowName());

struct TagRow {
    const char* name;
    std::string paragraph;
    bool tagP;
    bool tagBr;
    std::string result;
};

// Goes below the body to TagParagraph, where a paragraph that is only a line break, or that a zero
// byte empties, can be seen by itself.
class TagParagraphRows : public ::testing::TestWithParam<TagRow> {};

TEST_P(TagParagraphRows, OneParagraph) {
    const TagRow& row = GetParam();
    // The paragraph followed by a separator, so the reader hands it over whole.
    testing::MemorySource file(row.paragraph + "\r\n\r\n");
    // The 4 is the separator appended above, CR LF twice.
    const auto size = static_cast<std::int64_t>(row.paragraph.size() + 4);
    SourceReader reader(file, size);
    FileProc engine;
    engine.options.tagP = row.tagP;
    engine.options.tagBr = row.tagBr;
    std::int64_t offset = 0;
    EXPECT_EQ(engine.TagParagraph(reader, offset, size), row.result);
}

// A paragraph holding just CR LF is an empty line and is marked even right before the closing p
// tag. One cut to nothing by a zero byte returns "" and not an empty p element.
INSTANTIATE_TEST_SUITE_P(Rows, TagParagraphRows,
                         ::testing::Values(TagRow{"crLfBoth", "\r\n", true, true, "<p>\r\n<br>\r\n</p>\r\n"},
                                           TagRow{"crLfPOnly", "\r\n", true, false, "<p>\r\n\r\n</p>\r\n"},
                                           TagRow{"crLfBrOnly", "\r\n", false, true, "<br>\r\n"},
                                           TagRow{"zeroFirstIsEmptyWithEveryOption", std::string("\0x", 2),
                                                  true, true, ""}),
                         kovrin::testing::RowName());

TEST(TagParagraph, LastParagraphWithoutLineBreak) {
    // The first entry fixes the element type of the list; the literals decay to const char*, so
    // both tuples have the same type although their texts differ in length.
    for (const auto& [tagP, tagBr, expected] :
         {std::tuple{true, true, "<p>\r\nabc</p>\r\n"}, std::tuple{false, true, "abc"}}) {
        testing::MemorySource file("abc");
        SourceReader reader(file, 3);
        FileProc engine;
        engine.options.tagP = tagP;
        engine.options.tagBr = tagBr;
        std::int64_t offset = 0;
        EXPECT_EQ(engine.TagParagraph(reader, offset, 3), expected);
        // After the last paragraph the offset is the size plus one, here 3 + 1. That tells
        // "finished" apart from an offset equal to the size, where one more, empty, paragraph is
        // due.
        EXPECT_EQ(offset, 4);
    }
}

struct BrRow {
    const char* name;
    std::string text;
    std::string result;
};

class InsertBrRows : public ::testing::TestWithParam<BrRow> {};

// InsertBr is static and sees only the text given, so the end of the text counts as followed by
// nothing and a final CR LF is marked.
TEST_P(InsertBrRows, Result) {
    EXPECT_EQ(FileProc::InsertBr(GetParam().text), GetParam().result);
}

// A byte in the lead range takes the next byte as its partner, whatever that is. In X, 0x82, CR LF
// the CR is swallowed and the break goes unmarked, while 0x82 0xA0 is complete and leaves the CR
// visible. The tests for a neighbouring tag look at single bytes instead, so a ">" swallowed by
// 0x82 still suppresses the mark. An empty line is marked even between two tags.
INSTANTIATE_TEST_SUITE_P(
    Rows, InsertBrRows,
    ::testing::Values(
        BrRow{"empty", "", ""}, BrRow{"noLineBreak", "abc", "abc"},
        BrRow{"lfOnlyUnchanged", "a\nb\n", "a\nb\n"}, BrRow{"loneCrUnchanged", "a\rb\r", "a\rb\r"},
        BrRow{"finalLineBreakCountsAsFollowedByNothing", "a\r\n", "a<br>\r\n"},
        BrRow{"textAfterLastBreakCarriedOver", "a\r\nb", "a<br>\r\nb"},
        BrRow{"lineEndingInTag", "<hr>\r\nb", "<hr>\r\nb"},
        BrRow{"nextLineBeginsWithTag", "a\r\n<b>", "a\r\n<b>"},
        BrRow{"emptyLineAfterTagStillMarked", "<hr>\r\n\r\n<b>", "<hr>\r\n<br>\r\n<b>"},
        BrRow{"emptyLineAtStart", "\r\n<x>", "<br>\r\n<x>"}, BrRow{"crCrLf", "a\r\r\nb", "a\r<br>\r\nb"},
        BrRow{"unpairedLeadHidesCrLf", "X\x82\r\nY\r\nZ", "X\x82\r\nY<br>\r\nZ"},
        BrRow{"pairedLeadsDoNotHide", "X\x82\xA0\r\nY", "X\x82\xA0<br>\r\nY"},
        BrRow{"twoLeadRangeBytesAreOneCharacter", "X\x81\x81\r\nY", "X\x81\x81<br>\r\nY"},
        BrRow{"threeLeadRangeBytesHide", "X\x81\x81\x81\r\nY\r\n", "X\x81\x81\x81\r\nY<br>\r\n"},
        BrRow{"eucJpLineEndHidden", "\xA4\xEB\r\nabc\r\nend", "\xA4\xEB\r\nabc<br>\r\nend"},
        BrRow{"hiddenCrLfAtStartOfRest", "a\r\n\x82\r\n\r\nb", "a<br>\r\n\x82\r\n<br>\r\nb"},
        BrRow{"singleByteTestsEvenAfterUnpairedLead", "\x82>\r\nb", "\x82>\r\nb"},
        BrRow{"doubleByteCharactersDoNotSuppress", "\x82\xA0\r\n\x82\xA0", "\x82\xA0<br>\r\n\x82\xA0"}),
    kovrin::testing::RowName());

// Puts each byte value right before a CR LF. Only 0x81 to 0x9F and 0xE0 to 0xFC may hide it, so
// the neighbours 0x80, 0xA0, 0xDF and 0xFD must not. Zero is among the values and is an ordinary
// byte to InsertBr.
TEST(InsertBr, LeadByteRangesOverAll256Values) {
    for (int b = 0; b < 256; ++b) {
        // These three have a part of their own in the line break rules; a ">" for one would
        // suppress the mark without being a lead byte.
        if (b == '\r' || b == '\n' || b == '>') continue;
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        const std::string text = std::string("X") + static_cast<char>(b) + "\r\nY";
        const std::string expected = lead ? text : std::string("X") + static_cast<char>(b) + "<br>\r\nY";
        EXPECT_EQ(FileProc::InsertBr(text), expected) << "byte " << b;
    }
}

TEST(InsertBr, LeadByteRunsOfEveryLengthBeforeALineBreak) {
    // Runs long enough to be counted a word at a time, and runs that reach the text's start.
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == '\n' || b == '>') continue;
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        // The longest run, 26, is more than three words of eight bytes.
        for (std::size_t run = 1; run <= 26; ++run) {
            // The prefixes make the run begin at the start of the text, after eleven plain bytes,
            // or after a complete double-byte character. The 0xA0 there is in neither lead range,
            // so it must not be counted into the run.
            for (const std::string before : {"", "abcdefghijk", "\x82\xA0"}) {
                const std::string text = before + std::string(run, static_cast<char>(b)) + "\r\nY";
                // Lead bytes pair up from the start of the run: with an even count all have
                // partners and the break is marked, with an odd count the last one takes the CR. A
                // run of 3 hides the break, a run of 4 does not.
                const bool marked = !lead || run % 2 == 0;
                const std::string expected =
                    marked ? before + std::string(run, static_cast<char>(b)) + "<br>\r\nY" : text;
                ASSERT_EQ(FileProc::InsertBr(text), expected)
                    << "byte " << b << " run " << run << " after " << before.size();
            }
        }
    }
}

}  // namespace
}  // namespace kovrin
