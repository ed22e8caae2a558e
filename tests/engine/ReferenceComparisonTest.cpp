#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>

#include "engine/FileProc.h"
#include "engine/SourceReader.h"
#include "tests/support/GeneratedText.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"

namespace kovrin {
namespace {

using testing::EngineBody;

using testing::GenerateMarkupText;

TEST(ReferenceComparison, GeneratedInputsMatchTheLiteralRulesAtEveryBlockSize) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> length(0, 60);
    for (int round = 0; round < 3000; ++round) {
        const std::string source = GenerateMarkupText(random, length(random));
        for (const bool tagP : {false, true}) {
            for (const bool tagBr : {false, true}) {
                const std::string expected = reference::Body(source, tagP, tagBr);
                for (const auto& [block, chunk, piece] : {std::tuple<std::size_t, std::int64_t, std::size_t>{1, 1, 1},
                                                          {2, 3, 5}, {3, 1, 1}, {4, 2, 64}, {7, 5, 3}, {64, 64, 1 << 20}}) {
                    ASSERT_EQ(EngineBody(source, tagP, tagBr, block, chunk, piece), expected)
                        << "round " << round << " p " << tagP << " br " << tagBr << " block " << block;
                }
            }
        }
    }
}

TEST(ReferenceComparison, InsertBrMatchesTheLiteralRules) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> length(0, 80);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = GenerateMarkupText(random, length(random));
        ASSERT_EQ(FileProc::InsertBr(text), reference::InsertBr(text)) << "round " << round;
    }
}

TEST(ReferenceComparison, LongParagraphStraddlesManyBlocks) {
    std::mt19937 random(99);
    std::string source;
    while (source.size() < 300000) source += GenerateMarkupText(random, 50) + "\x82\xA0\x82\xA2\r\n";
    for (const std::size_t block : {std::size_t{4096}, std::size_t{65536}})
        EXPECT_EQ(EngineBody(source, true, true, block, 1000), reference::Body(source, true, true));
}

class RealTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(RealTexts, MatchTheLiteralRules) {
    const auto path = std::filesystem::path(KOVRIN_TEST_DATA) / "corpus" / GetParam();
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(source.empty());
    for (const bool tagP : {false, true}) {
        for (const bool tagBr : {false, true}) {
            const std::string expected = reference::Body(source, tagP, tagBr);
            EXPECT_EQ(EngineBody(source, tagP, tagBr, 4093, 1 << 20), expected) << tagP << tagBr;
            EXPECT_EQ(EngineBody(source, tagP, tagBr, SourceReader::kDefaultBlockSize, 1 << 20), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealTexts,
                         ::testing::Values("sjis_akutagawa_rashomon.txt", "sjis_miyazawa_bungoshiko.txt",
                                           "euc_keinos_gakumon_crlf.txt", "odd_miyazawa_dokumomi_cr_only.txt",
                                           "euc_converted_miyazawa_haru_to_shura2_crlf.txt",
                                           "odd_hozumi_hoso_yawa_badlead.txt"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             const std::string name = row.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace kovrin
