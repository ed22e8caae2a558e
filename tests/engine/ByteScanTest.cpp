/*
 * Checks the block scanners and the choice between them against plain byte-by-byte readings. A
 * scanner turns a block into 64-bit masks in which bit i stands for byte i, and the tests build
 * the same masks or flags the slow way and compare. Classify and CopyBlock turn a path known at
 * run time into a call on that path's scanner, so the ScanMasks tests can take the path as their
 * parameter. The active path is shared by the whole process, so the test that switches it puts it
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "engine/ByteScan.h"
#include "tests/support/EachScanPath.h"
#include "tests/support/RowName.h"
#include "tests/support/ScanPaths.h"

namespace kovrin {
namespace {

using testing::EachScanPath;
using testing::PrintTo;

// The line end and the lead flag are fixed at compile time, the path at run time. Nothing here
// asks whether the processor has the path's instructions, so the caller must pass a path it
// supports.
template <LineEnd kEnd, bool kLead>
scan::Masks Classify(scan::Path path, const char* at) {
    // A path whose scanner is not compiled in breaks out of the switch and gets the portable
    // answer.
    switch (path) {
        case scan::Path::Portable:
            break;
        case scan::Path::Sse2:
#ifdef KOVRIN_SCAN_SSE2
            return scan::Sse2Scan::Classify<kEnd, kLead>(at);
#else
            break;
#endif
        case scan::Path::Avx2:
#ifdef KOVRIN_SCAN_AVX2
            return scan::Avx2Scan::Classify<kEnd, kLead>(at);
#else
            break;
#endif
    }
    return scan::PortableScan::Classify<kEnd, kLead>(at);
}

// Each way of classifying: the line end it finds, and whether it finds lead-range bytes.
struct Way {
    LineEnd lineEnd;
    bool lead;
    // Each pair of template arguments makes a function of its own; the pointer lets one loop run
    // through them.
    scan::Masks (*classify)(scan::Path, const char*);
};

// The first two fields must agree with the template arguments beside them: Expected works from the
// fields, the scanner from the arguments.
const Way kWays[] = {
    {LineEnd::CrLf, true, &Classify<LineEnd::CrLf, true>},
    {LineEnd::CrLf, false, &Classify<LineEnd::CrLf, false>},
    {LineEnd::Lf, true, &Classify<LineEnd::Lf, true>},
    {LineEnd::Lf, false, &Classify<LineEnd::Lf, false>},
    {LineEnd::Cr, true, &Classify<LineEnd::Cr, true>},
    {LineEnd::Cr, false, &Classify<LineEnd::Cr, false>},
};

// A block and the byte after it, which a CR at the block's end needs.
using Block = std::array<unsigned char, scan::kBlock + 1>;

// The masks by their definition, one byte at a time.
scan::Masks Expected(const Block& block, const Way& way) {
    scan::Masks m{0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < scan::kBlock; ++i) {
        const unsigned char b = block[i];
        // Widened before the shift, since an int could not reach the upper half of the mask.
        const std::uint64_t bit = std::uint64_t{1} << i;
        // For CR LF only the CR's bit is set, and a CR or LF alone counts for nothing. At the last
        // lane, block[i + 1] is the extra byte of Block.
        const bool lineEnd = way.lineEnd == LineEnd::CrLf ? b == 0x0D && block[i + 1] == 0x0A
                             : way.lineEnd == LineEnd::Lf ? b == 0x0A
                                                          : b == 0x0D;
        if (lineEnd) m.lineEnds |= bit;
        // These are the lead bytes of code page 932, marked by value alone: a second byte in the
        // same ranges is marked too, and SecondBytes tells them apart. Without way.lead the mask
        // must be 0.
        if (way.lead && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) m.lead |= bit;
        if (b == 0x00) m.zero |= bit;
        if (b == 0x3C) m.lt |= bit;
        if (b == 0x3E) m.gt |= bit;
    }
    return m;
}

// A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// as well.
void ExpectSameMasks(scan::Path path, const Block& block) {
    // Vectors are loaded past the block: the block sits in padding, as the reader's views do.
    std::array<unsigned char, scan::kBlock + 64> padded{};
    std::copy(block.begin(), block.end(), padded.begin());
    for (const Way& way : kWays) {
        const scan::Masks got = way.classify(path, reinterpret_cast<const char*>(padded.data()));
        const scan::Masks want = Expected(block, way);
        SCOPED_TRACE(::testing::Message()
                     << "line end " << static_cast<int>(way.lineEnd) << " lead " << way.lead);
        ASSERT_EQ(got.lineEnds, want.lineEnds);
        ASSERT_EQ(got.lead, want.lead);
        ASSERT_EQ(got.zero, want.zero);
        ASSERT_EQ(got.lt, want.lt);
        ASSERT_EQ(got.gt, want.gt);
    }
}

class ScanMasks : public EachScanPath {};

TEST_P(ScanMasks, EveryByteValueInEveryLane) {
    Block block{};
    // Runs one lane past the block: the byte after it must set no bit of its own. With a single
    // byte changed among a's, no CR LF pair arises here, so the CR LF mask must stay empty; pairs
    // are left to the random test.
    for (std::size_t lane = 0; lane < block.size(); ++lane) {
        for (int value = 0; value < 256; ++value) {
            block.fill('a');
            block[lane] = static_cast<unsigned char>(value);
            ASSERT_NO_FATAL_FAILURE(ExpectSameMasks(GetParam(), block))
                << "lane " << lane << " value " << value;
        }
    }
}

TEST_P(ScanMasks, RandomBlocksOfTheBytesThatMatter) {
    // The edges of the lead ranges and the bytes next to them, among line ends and zeros.
    const std::array<unsigned char, 14> kBytes = {0x00, 0x0A, 0x0D, 0x3C, 0x3E, 0x7F, 0x80,
                                                  0x81, 0x9F, 0xA0, 0xDF, 0xE0, 0xFC, 0xFD};
    std::mt19937 random(64);
    std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
    Block block{};
    // A given pair of neighbours is CR LF once in 14 * 14 = 196 times, so 20000 rounds put a pair
    // across the block's end about a hundred times.
    for (int round = 0; round < 20000; ++round) {
        for (auto& b : block) b = kBytes[pick(random)];
        ASSERT_NO_FATAL_FAILURE(ExpectSameMasks(GetParam(), block)) << "round " << round;
    }
}

// Returning the void call leaves the function, so the portable copy below runs only after a break.
void CopyBlock(scan::Path path, char* to, const char* from) {
    switch (path) {
        case scan::Path::Portable:
            break;
        case scan::Path::Sse2:
#ifdef KOVRIN_SCAN_SSE2
            return scan::Sse2Scan::CopyBlock(to, from);
#else
            break;
#endif
        case scan::Path::Avx2:
#ifdef KOVRIN_SCAN_AVX2
            return scan::Avx2Scan::CopyBlock(to, from);
#else
            break;
#endif
    }
    scan::PortableScan::CopyBlock(to, from);
}

TEST_P(ScanMasks, CopyBlockCopiesTheBlockAndTheBytesAfterItOnly) {
    std::array<char, scan::kCopy + 32> from{};
    // Neighbouring bytes differ, so a copy that is off by one shows.
    for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<char>(i + 1);
    // Shifts 0 to 31 try each offset of the target within 32 bytes. Even at shift 31, 33 bytes of
    // filler remain after the copy to reveal a write too far. At shift 3, bytes 0 to 2 must stay
    // '#' and byte 3 must equal from[0].
    for (std::size_t shift = 0; shift < 32; ++shift) {
        std::array<char, scan::kCopy + 64> to{};
        to.fill('#');
        CopyBlock(GetParam(), to.data() + shift, from.data());
        for (std::size_t i = 0; i < to.size(); ++i) {
            const bool copied = i >= shift && i < shift + scan::kCopy;
            ASSERT_EQ(to[i], copied ? from[i - shift] : '#') << "shift " << shift << " byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ScanMasks, ::testing::ValuesIn(testing::AllScanPaths()),
                         testing::ScanPathRowName());

// Second bytes by walking the text as code page 932 from its start.
std::vector<bool> WalkSecondBytes(const std::vector<bool>& lead) {
    // One entry more than the text, so a lead byte at the very end can still mark the byte after
    // it.
    std::vector<bool> second(lead.size() + 1, false);
    for (std::size_t i = 0; i < lead.size(); ++i) {
        // A byte already taken as a second byte leads nothing, whatever its value. Three
        // lead-range bytes in a row give second bytes at 1 and 3: byte 0 takes byte 1, and byte 2
        // takes the one after the run.
        if (!second[i] && lead[i]) second[i + 1] = true;
    }
    return second;
}

TEST(SecondBytes, MatchAWalkFromTheStartAcrossBlocks) {
    std::mt19937 random(932);
    for (int round = 0; round < 5000; ++round) {
        // Runs of every length, some longer than a block, some reaching across blocks.
        const int blocks = 1 + round % 4;
        // From 0, no lead bytes at all, to 9 / 9.0 = 1, where one run fills all the blocks.
        const double density = (round % 10) / 9.0;
        std::bernoulli_distribution isLead(density);
        std::vector<bool> lead(static_cast<std::size_t>(blocks) * scan::kBlock);
        for (std::size_t i = 0; i < lead.size(); ++i) lead[i] = isLead(random);
        const std::vector<bool> want = WalkSecondBytes(lead);
        // The text starts on a character, so nothing is carried in. Each call reads and updates
        // the carry, so the blocks must go in order.
        std::uint64_t carry = 0;
        for (int b = 0; b < blocks; ++b) {
            std::uint64_t mask = 0;
            for (std::size_t i = 0; i < scan::kBlock; ++i)
                if (lead[static_cast<std::size_t>(b) * scan::kBlock + i]) mask |= std::uint64_t{1} << i;
            const std::uint64_t got = scan::SecondBytes(mask, carry);
            for (std::size_t i = 0; i < scan::kBlock; ++i) {
                const std::size_t at = static_cast<std::size_t>(b) * scan::kBlock + i;
                ASSERT_EQ((got >> i) & 1, want[at] ? 1u : 0u) << "round " << round << " byte " << at;
            }
            // The carry says whether the next block's first byte is a second byte. After the last
            // block it is compared with the extra entry of want.
            ASSERT_EQ(carry, want[static_cast<std::size_t>(b + 1) * scan::kBlock] ? 1u : 0u)
                << "round " << round << " after block " << b;
        }
    }
}

TEST(ScanPath, TheFastestIsChosenAndEveryPathCanBeForced) {
    // Taken before any call of Use, since the path picked at startup is compared below and
    // restored at the end.
    const scan::Path before = scan::Active();
    // Ordered with the fastest last, which the uses of back() rely on.
    const std::vector<scan::Path> supported = testing::SupportedScanPaths();
    // The fastest, unless KOVRIN_SCAN names another (ctest runs this once with it set).
    EXPECT_EQ(scan::Chosen(nullptr), supported.back());
    EXPECT_EQ(before, scan::Chosen(std::getenv("KOVRIN_SCAN")));
    EXPECT_TRUE(scan::Supported(scan::Path::Portable));
    for (const scan::Path path : testing::AllScanPaths()) {
        // Use reports whether it switched, and must refuse a path that is not supported.
        EXPECT_EQ(scan::Use(path), scan::Supported(path));
        if (scan::Supported(path)) {
            EXPECT_EQ(scan::Active(), path);
        }
    }
    // Later tests in this process would otherwise run on the last path forced. The checks above
    // are EXPECTs, so a failure still gets here.
    scan::Use(before);
}

// The text's rewriting finds its bytes with these: every byte value in every lane against a
// byte-by-byte reading.
TEST(RewritingScan, ByteSetAndLeadRangeMatchEveryByteInEveryLane) {
    scan::ByteSet set;
    for (const int byte : {0x26, 0x3C, 0x68, 0x81, 0x00, 0xFF})
        set.Add(static_cast<unsigned char>(byte));  // & < h
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t lane = 0; lane < scan::kBlock; ++lane) {
            std::array<char, scan::kBlock> block{};
            // An x is not in the set, is no lead byte and can be a second byte, so any bit found
            // comes from the byte under test.
            block.fill('x');
            block[lane] = static_cast<char>(value);
            const std::uint64_t bit = std::uint64_t{1} << lane;
            const bool inSet =
                value == '&' || value == '<' || value == 'h' || value == 0x81 || value == 0 || value == 0xFF;
            ASSERT_EQ((set.Find(block.data()) & bit) != 0, inSet) << value << " at " << lane;
            // No other lane may be marked.
            ASSERT_EQ(set.Find(block.data()) & ~bit, 0u) << value << " at " << lane;
            // LeadRange gives two masks: the lead bytes as its result, and through this argument
            // the bytes that cannot be second bytes.
            std::uint64_t invalid = 0;
            const std::uint64_t lead = scan::LeadRange(block.data(), invalid);
            const bool isLead = (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
            // Second bytes run from 0x40 to 0xFC without 0x7F. The two masks are independent: 0x80
            // is in neither, 0x7F only in this one, and 0x81 is a lead byte that may also be a
            // second byte.
            const bool noSecond = value < 0x40 || value == 0x7F || value > 0xFC;
            ASSERT_EQ(lead, isLead ? bit : 0u) << value << " at " << lane;
            ASSERT_EQ(invalid, noSecond ? bit : 0u) << value << " at " << lane;
        }
    }
}

struct ForcedRow {
    const char* name;
    const char* value;                // of KOVRIN_SCAN; nullptr: not set
    std::optional<scan::Path> named;  // the path it names; nothing: none, the fastest is taken
};

class ForcedScanPath : public ::testing::TestWithParam<ForcedRow> {};

// The value is passed in directly, so the rows need not touch the environment.
TEST_P(ForcedScanPath, NamedPathWhereTheProcessorHasItElseTheFastest) {
    const ForcedRow& row = GetParam();
    const scan::Path fastest = testing::SupportedScanPaths().back();
    // The check for a named path comes first, as an empty optional must not be read. On a
    // processor without AVX2, the avx2 row therefore expects the fastest path it does have.
    const scan::Path expected = row.named && scan::Supported(*row.named) ? *row.named : fastest;
    EXPECT_EQ(scan::Chosen(row.value), expected);
}

// A name must match whole and in case: AVX2 and sse name no path, and the fastest is taken without
// an error.
INSTANTIATE_TEST_SUITE_P(Rows, ForcedScanPath,
                         ::testing::Values(ForcedRow{"notSet", nullptr, std::nullopt},
                                           ForcedRow{"portable", "portable", scan::Path::Portable},
                                           ForcedRow{"sse2", "sse2", scan::Path::Sse2},
                                           ForcedRow{"avx2", "avx2", scan::Path::Avx2},
                                           ForcedRow{"empty", "", std::nullopt},
                                           ForcedRow{"namesAreLowerCase", "AVX2", std::nullopt},
                                           ForcedRow{"unknown", "neon", std::nullopt},
                                           ForcedRow{"aPrefixIsNoName", "sse", std::nullopt}),
                         testing::RowName());

}  // namespace
}  // namespace kovrin
