/*
 * Compares the engine with a literal reference version of the same rules, for whole bodies, single
 * paragraphs and InsertBr. Inputs are generated with fixed seeds, built by placing difficult
 * patterns at each position near the block edges, or read from real Japanese texts. An expected
 * result is computed from the complete source in memory, then the engine must reproduce it for
 * each block size, layout and scan path tried. Any dependence on where a block ends therefore
 * shows up as a difference.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>

#include "engine/FileProc.h"
#include "engine/SourceReader.h"
#include "tests/support/EachScanPath.h"
#include "tests/support/GeneratedText.h"
#include "tests/support/Layouts.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ScanPaths.h"

namespace kovrin {
namespace {

using testing::EngineBody;

using testing::GenerateMarkupText;
using testing::LayoutPair;

// Every test here runs once on each way the engine scans bytes (portable, SSE2, AVX2), and, but
// where it says otherwise, in every layout: each line end with either rule.
class ReferenceComparison : public testing::EachScanPath {};

TEST_P(ReferenceComparison, GeneratedInputsMatchTheLiteralRulesAtEveryBlockSize) {
    for (const LayoutPair& layout : testing::AllLayouts()) {
        SCOPED_TRACE(layout.name);
        // The seed is fixed and set again for each layout, so a failure comes back on the next run
        // and the reported round number is enough to find its input.
        std::mt19937 random(20261215);
        // Short inputs keep 3000 rounds affordable and still span many blocks of 1 to 8 bytes.
        std::uniform_int_distribution<std::size_t> length(0, 60);
        for (int round = 0; round < 3000; ++round) {
            const std::string source = GenerateMarkupText(random, length(random));
            for (const bool tagP : {false, true}) {
                for (const bool tagBr : {false, true}) {
                    // Computed once outside the loop over the block sizes, since the reference
                    // works on the complete string and knows no blocks.
                    const std::string expected = reference::Body(source, tagP, tagBr, layout.reference);
                    // Only the first entry names the tuple type; the braced lists after it are
                    // converted to that type. The triples mix chunks smaller and larger than the
                    // block, so that one block may need several reads of the file.
                    for (const auto& [block, chunk, piece] :
                         {std::tuple<std::size_t, std::int64_t, std::size_t>{1, 1, 1},
                          {2, 3, 5},
                          {3, 1, 1},
                          {4, 2, 64},
                          {5, 7, 1},
                          {7, 5, 3},
                          {8, 1 << 20, 2},
                          {64, 64, 1 << 20}}) {
                        // ASSERT and not EXPECT: one difference tends to repeat for many shapes
                        // and rounds, and the first is enough.
                        ASSERT_EQ(EngineBody(source, tagP, tagBr, block, chunk, piece, layout.engine),
                                  expected)
                            << "round " << round << " p " << tagP << " br " << tagBr << " block " << block;
                    }
                }
            }
        }
    }
}

// The string operation hands out one paragraph a call; its end, and where the next call starts,
// must match the literal rules however the reader's blocks cut the text.
TEST_P(ReferenceComparison, ParagraphByParagraphMatchesTheLiteralRules) {
    for (const LayoutPair& layout : testing::AllLayouts()) {
        SCOPED_TRACE(layout.name);
        std::mt19937 random(4242);
        std::uniform_int_distribution<std::size_t> length(0, 40);
        for (int round = 0; round < 3000; ++round) {
            const std::string source = GenerateMarkupText(random, length(random));
            const auto size = static_cast<std::int64_t>(source.size());
            for (const bool tagP : {false, true}) {
                for (const bool tagBr : {false, true}) {
                    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                                    std::size_t{5}, std::size_t{8}, std::size_t{64}}) {
                        // At most three bytes come from each read of the file, so the larger
                        // blocks are filled in several steps.
                        testing::MemorySource file(source, 3);
                        SourceReader reader(file, size, block);
                        FileProc engine;
                        engine.options.tagP = tagP;
                        engine.options.tagBr = tagBr;
                        engine.layout = layout.engine;
                        // Engine and reference each advance an offset of their own. Both are
                        // compared after every paragraph, so the two cannot drift apart unnoticed
                        // and the loop ends when the reference does.
                        std::int64_t offset = 0;
                        std::int64_t expectedOffset = 0;
                        do {
                            // Kept for the message, because TagParagraph has already changed the
                            // offset by the time the message is written.
                            const std::int64_t before = offset;
                            ASSERT_EQ(engine.TagParagraph(reader, offset, size),
                                      reference::TagParagraph(source, expectedOffset, size, tagP, tagBr,
                                                              layout.reference))
                                << "round " << round << " p " << tagP << " br " << tagBr << " block " << block
                                << " offset " << before;
                            ASSERT_EQ(offset, expectedOffset);
                        } while (offset <= size);
                    }
                }
            }
        }
    }
}

// Found by the paragraph fuzzer: the reader leaves old bytes after the end of a source whose last
// read is short, here "\n" after a final CR, which must not complete a separator that takes the
// mark from the line break before it.
TEST_P(ReferenceComparison, BytesLeftAfterTheEndCompleteNoSeparator) {
    // Six bytes: with blocks of five the last read brings only the final CR. A LF taken to follow
    // it would make CR LF CR LF out of the end, and the break after A would then lose its br as
    // the last one of a paragraph.
    const std::string source = "\r\nA\r\n\r";
    const auto size = static_cast<std::int64_t>(source.size());
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{6}, std::size_t{64}}) {
        // The chunk is far larger than the source, so a read is cut short by the end of the file
        // and not by the chunk.
        EXPECT_EQ(EngineBody(source, true, true, block, 1 << 20), reference::Body(source, true, true))
            << "block " << block;
        testing::MemorySource file(source, 1 << 20);
        SourceReader reader(file, size, block);
        FileProc engine;
        engine.options.tagP = true;
        engine.options.tagBr = true;
        std::int64_t offset = 0;
        // Written out beside the reference comparison: the break after A is followed by a CR and
        // not by the closing p tag, so it is marked, and the lone CR is kept as text.
        EXPECT_EQ(engine.TagParagraph(reader, offset, size), "<p>\r\n<br>\r\nA<br>\r\n\r</p>\r\n")
            << "block " << block;
    }
}

// The same at the reader's own block size: a source one byte longer than a block, whose short
// last read leaves its fifth byte, a LF, after the final CR.
TEST_P(ReferenceComparison, BytesLeftAfterTheEndOfALargeSource) {
    // The block size minus 3, plus the four bytes added below, is one byte more than a block, so
    // the final CR is alone in the second block.
    std::string source(SourceReader::kDefaultBlockSize - 3, 'x');
    // A LF without a CR before it is no line break, so it changes nothing in the expected text.
    source[4] = '\n';
    source += "A\r\n\r";
    const std::string body = EngineBody(source, true, true, SourceReader::kDefaultBlockSize, 1 << 30);
    EXPECT_EQ(body, reference::Body(source, true, true));
    // Checks the end directly, so the rule is pinned down even if engine and reference should
    // agree on a wrong result.
    EXPECT_TRUE(body.ends_with("A<br>\r\n\r</p>\r\n"));
}

// The string operation knows CR LF and the Shift_JIS rule only.
TEST_P(ReferenceComparison, InsertBrMatchesTheLiteralRules) {
    // No loop over layouts is needed, which leaves room for 20000 rounds on a text that InsertBr
    // receives in one piece.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> length(0, 80);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = GenerateMarkupText(random, length(random));
        ASSERT_EQ(FileProc::InsertBr(text), reference::InsertBr(text)) << "round " << round;
    }
}

// The source is at least 300000 bytes long, enough to fill 73 blocks of 4096 bytes or 4 of 65536,
// with the file giving 1000 bytes a read. Each piece ends with two complete double-byte characters
// and the line end of the layout, so line breaks to mark occur throughout.
TEST_P(ReferenceComparison, LongParagraphStraddlesManyBlocks) {
    for (const LayoutPair& layout : testing::AllLayouts()) {
        std::mt19937 random(99);
        std::string source;
        while (source.size() < 300000)
            source += GenerateMarkupText(random, 50) + "\x82\xA0\x82\xA2" + layout.reference.lineEnd;
        for (const std::size_t block : {std::size_t{4096}, std::size_t{65536}}) {
            EXPECT_EQ(EngineBody(source, true, true, block, 1000, 1, layout.engine),
                      reference::Body(source, true, true, layout.reference))
                << layout.name;
        }
    }
}

// Longer inputs, with runs of lead-range bytes and of line ends longer than a vector, so that every
// rule meets the edges of the 64-byte blocks the engine classifies at once.
std::string GenerateLong(std::mt19937& random, std::size_t pieces, const std::string& lineEnd) {
    // Up to 140 repeats, which is more than two blocks of 64, so a run can cover a whole block
    // with neither of its ends inside it.
    std::uniform_int_distribution<std::size_t> run(1, 140);
    std::uniform_int_distribution<int> kind(0, 9);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        switch (kind(random)) {
            case 0:
                // No line end follows here, so a run of odd length leaves an unpaired lead byte
                // for whatever piece comes next.
                text += std::string(run(random), '\x82');
                break;
            case 1:
                // With the Shift_JIS rule the parity of the run decides whether the line end is
                // seen: an odd run swallows its first byte.
                text += std::string(run(random), '\xE0') + lineEnd;
                break;
            case 2:
                // Consecutive line ends form one separator after another, and an odd number leaves
                // a single line break over.
                for (std::size_t n = run(random); n > 0; --n) text += lineEnd;
                break;
            case 3:
                // Between 0 and 35 complete characters, up to 70 bytes in which each lead byte has
                // its partner.
                for (std::size_t n = run(random) / 4; n > 0; --n) text += "\x82\xA0";
                break;
            default:
                text += GenerateMarkupText(random, 3);
                break;
        }
    }
    return text;
}

TEST_P(ReferenceComparison, LongGeneratedInputsMatchAtEveryBlockSize) {
    for (const LayoutPair& layout : testing::AllLayouts()) {
        SCOPED_TRACE(layout.name);
        std::mt19937 random(6464);
        // This counts pieces and not bytes. A zero gives an empty source, which has to match as
        // well.
        std::uniform_int_distribution<std::size_t> length(0, 40);
        for (int round = 0; round < 400; ++round) {
            const std::string source = GenerateLong(random, length(random), layout.reference.lineEnd);
            for (const bool tagP : {false, true}) {
                for (const bool tagBr : {false, true}) {
                    const std::string expected = reference::Body(source, tagP, tagBr, layout.reference);
                    // The block sizes are one far below the 64 bytes classified at once, one equal
                    // to it, one slightly off so that the edges move against each other, and one
                    // that holds many of them.
                    for (const auto& [block, chunk, piece] :
                         {std::tuple<std::size_t, std::int64_t, std::size_t>{5, 3, 7},
                          {64, 64, 1},
                          {67, 1000, 100},
                          {4096, 1 << 20, 1 << 20}}) {
                        ASSERT_EQ(EngineBody(source, tagP, tagBr, block, chunk, piece, layout.engine),
                                  expected)
                            << "round " << round << " p " << tagP << " br " << tagBr << " block " << block;
                    }
                }
            }
        }
    }
}

// A short pattern where the rules are subtle, put at every position of the first three vector
// blocks and read through readers whose blocks split it at every position. Written with CR LF;
// in the other layouts each CR LF is their line end.
struct BoundaryRow {
    const char* name;
    std::string pattern;
};

// The run lengths are chosen around the vector sizes: 71 is odd and longer than 64, 64 is even and
// fills a block exactly, and 33 is one more than the 32 bytes of an AVX2 register. Under the
// Shift_JIS rule the odd ones swallow the CR and the even one does not. Patterns with a zero byte
// are built with an explicit length, since a plain literal would end there.
const BoundaryRow kBoundaryRows[] = {
    {"separator", "\r\n\r\n"},
    {"fiveCrLf", "\r\n\r\n\r\n\r\n\r\n"},
    {"longCrLfRun",
     [] {
         std::string run;
         // The 41 line breaks are 82 bytes, more than one block of 64. Taken in pairs they make 20
         // separators and leave one break before the x.
         for (int i = 0; i < 41; ++i) run += "\r\n";
         return run + "x";
     }()},
    {"leadTrailPairBeforeBreak", "\x82\xA0\r\n"},
    {"unpairedLeadBeforeBreak", "\x82\r\nY"},
    {"unpairedLeadBeforeSeparator", "\x82\r\n\r\nY"},
    {"oddLeadRunLongerThanABlock", std::string(71, '\x82') + "\r\nY\r\n"},
    {"evenLeadRunOfABlock", std::string(64, '\xFC') + "\r\nY"},
    {"oddLeadRunOfAVector", std::string(33, '\xE0') + "\r\nY"},
    {"zero", std::string(1, '\0')},
    {"zeroAfterBreak", std::string("\r\n\0", 3)},
    {"zeroAfterLead", std::string("\x82\0\r\n", 4)},
    {"zeroInSkippedText", std::string("a\0b\r\nc\r\n\r\n", 11)},
    {"tagAfterBreak", "\r\n<b>"},
    {"tagBeforeBreak", "<i>\r\n"},
};

// The filler before the pattern: single bytes, or double-byte characters cut anywhere, so the
// pattern also follows an unpaired lead byte.
std::string Filler(std::size_t size, bool doubleByte) {
    std::string filler;
    while (filler.size() < size) filler += doubleByte ? "x\x82\xA0" : "a";
    // The cut may fall inside a character: at size 5 the filler is x, 0x82, 0xA0, x, 0x82, so the
    // pattern's first byte follows a lead byte without a partner. This happens at each size that
    // leaves 2 when divided by 3.
    filler.resize(size);
    return filler;
}

// `text` with each CR LF written as `lineEnd`.
std::string WithLineEnd(const std::string& text, const std::string& lineEnd) {
    std::string written;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // At the last byte the comparison sees one character only and cannot match, so a final CR
        // is copied and not replaced.
        if (text.compare(i, 2, "\r\n") == 0) {
            written += lineEnd;
            // Steps over the LF; the loop itself only moves past the CR.
            ++i;
        } else {
            written += text[i];
        }
    }
    return written;
}

TEST_P(ReferenceComparison, PatternsAtEveryPositionOfTheFirstBlocks) {
    for (const LayoutPair& layout : testing::AllLayouts()) {
        SCOPED_TRACE(layout.name);
        for (const BoundaryRow& row : kBoundaryRows) {
            SCOPED_TRACE(row.name);
            // The text added after the pattern holds a line break, a separator and a last
            // paragraph without a line end, so state left wrong by the pattern also shows in what
            // follows. It is translated together with the pattern and uses the same line end.
            const std::string pattern =
                WithLineEnd(row.pattern + "z\r\nend\r\n\r\ntail", layout.reference.lineEnd);
            // Covers 197 positions: every one in the first three blocks of 64 bytes, and a few
            // into the fourth.
            for (std::size_t shift = 0; shift <= 3 * 64 + 4; ++shift) {
                for (const bool doubleByte : {false, true}) {
                    const std::string source = Filler(shift, doubleByte) + pattern;
                    for (const bool tagP : {false, true}) {
                        for (const bool tagBr : {false, true}) {
                            const std::string expected =
                                reference::Body(source, tagP, tagBr, layout.reference);
                            // Blocks of 61 bytes end at another place in each 64-byte group,
                            // blocks of 64 end exactly on its edge, and 4096 holds the source in a
                            // single block.
                            for (const std::size_t block :
                                 {std::size_t{61}, std::size_t{64}, std::size_t{4096}}) {
                                // The sixth argument is 1 for blocks of 64 and 1 MiB for the
                                // others, so both extremes are run without one more nested loop.
                                ASSERT_EQ(EngineBody(source, tagP, tagBr, block, 1 << 20,
                                                     block == 64 ? 1 : 1 << 20, layout.engine),
                                          expected)
                                    << "shift " << shift << " double-byte " << doubleByte << " p " << tagP
                                    << " br " << tagBr << " block " << block;
                            }
                        }
                    }
                    // And paragraph by paragraph, as the string operations hand them out.
                    testing::MemorySource file(source, 7);
                    const auto size = static_cast<std::int64_t>(source.size());
                    SourceReader reader(file, size, 64);
                    FileProc engine;
                    // Both options are on here because that combination uses the most rules:
                    // splitting, wrapping, and the break before a closing p tag that stays
                    // unmarked.
                    engine.options.tagP = true;
                    engine.options.tagBr = true;
                    engine.layout = layout.engine;
                    std::int64_t offset = 0;
                    std::int64_t expectedOffset = 0;
                    do {
                        ASSERT_EQ(engine.TagParagraph(reader, offset, size),
                                  reference::TagParagraph(source, expectedOffset, size, true, true,
                                                          layout.reference))
                            << "shift " << shift << " double-byte " << doubleByte << " offset "
                            << expectedOffset;
                        // If the offsets differed, each later paragraph would be compared with the
                        // wrong one, so the test stops at the first difference.
                        ASSERT_EQ(offset, expectedOffset);
                    } while (offset <= size);
                }
            }
        }
    }
}

// Runs each TEST_P of this fixture once per scan path, with the path's name in the test name.
INSTANTIATE_TEST_SUITE_P(Paths, ReferenceComparison, ::testing::ValuesIn(testing::AllScanPaths()),
                         testing::ScanPathRowName());

// Real texts bring long natural runs of double-byte characters, and encodings and line ends that
// do not fit the layout in use. No match between text and layout is needed, because engine and
// reference apply the same rules to the same bytes.
class RealTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(RealTexts, MatchTheLiteralRules) {
    const auto path = std::filesystem::path(KOVRIN_TEST_DATA) / "corpus" / GetParam();
    // Binary mode keeps CR LF and the byte 0x1A as they are on Windows, where text mode would
    // change what is read.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty source would make each comparison below succeed without testing anything.
    ASSERT_FALSE(source.empty());
    for (const LayoutPair& layout : testing::AllLayouts()) {
        for (const bool tagP : {false, true}) {
            for (const bool tagBr : {false, true}) {
                // The reference takes no scan path, so one expected text serves all the paths
                // below.
                const std::string expected = reference::Body(source, tagP, tagBr, layout.reference);
                for (const scan::Path scanPath : testing::SupportedScanPaths()) {
                    // The object needs a name, so that it lives to the end of the loop body and
                    // covers both comparisons; a temporary would be destroyed at once.
                    const testing::UsingScanPath using_(scanPath);
                    // 4093 is odd, so block ends fall at changing places within the 64-byte groups
                    // and within double-byte characters. The second comparison uses the reader's
                    // own block size.
                    EXPECT_EQ(EngineBody(source, tagP, tagBr, 4093, 1 << 20, 1, layout.engine), expected)
                        << tagP << tagBr << testing::ScanPathName(scanPath) << layout.name;
                    EXPECT_EQ(EngineBody(source, tagP, tagBr, SourceReader::kDefaultBlockSize, 1 << 20, 1,
                                         layout.engine),
                              expected);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealTexts,
                         ::testing::Values("sjis_akutagawa_rashomon.txt", "sjis_miyazawa_bungoshiko.txt",
                                           "euc_keinos_gakumon_crlf.txt", "odd_miyazawa_dokumomi_cr_only.txt",
                                           "euc_converted_miyazawa_haru_to_shura2_crlf.txt",
                                           "odd_hozumi_hoso_yawa_badlead.txt"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             // GoogleTest allows only letters, digits and underscores in the name
                             // of a row, so the part from the dot on is cut off. What is left must
                             // differ between the files.
                             const std::string name = row.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace kovrin
