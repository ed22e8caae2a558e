#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/EncodingDetector.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

using kovrin::testing::PrintTo;

std::string_view Name(DetectedEncoding e) {
    switch (e) {
        case DetectedEncoding::CantTell:
            return "can't tell";
        case DetectedEncoding::Utf8:
            return "utf-8";
        case DetectedEncoding::Iso2022Jp:
            return "iso-2022-jp";
        case DetectedEncoding::EucJp:
            return "euc-jp";
        case DetectedEncoding::ShiftJis:
            return "shift_jis";
        case DetectedEncoding::Utf16Le:
            return "utf-16le";
        case DetectedEncoding::Utf16Be:
            return "utf-16be";
    }
    return "?";
}

// Where a row's bytes stand in the head that is detected.
enum class Place {
    Whole,         // they are the whole source
    AtTheLimit,    // they end a head of kDetectionBytes, after ASCII: the source goes on
    PastTheLimit,  // they follow kDetectionBytes of ASCII
};

struct RuleRow {
    const char* name;
    std::string bytes;
    DetectedEncoding expected;
    Place place = Place::Whole;
};

std::string Head(const RuleRow& row) {
    switch (row.place) {
        case Place::Whole:
            break;
        case Place::AtTheLimit:
            return std::string(kDetectionBytes - row.bytes.size(), ' ') + row.bytes;
        case Place::PastTheLimit:
            return std::string(kDetectionBytes, ' ') + row.bytes;
    }
    return row.bytes;
}

class Rules : public ::testing::TestWithParam<RuleRow> {};

TEST_P(Rules, NameTheEncoding) {
    EXPECT_EQ(Name(DetectEncoding(Head(GetParam()))), Name(GetParam().expected));
}

using E = DetectedEncoding;

// こんにちは in Shift_JIS and in EUC-JP.
const std::string kSjisHello = "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD";
const std::string kEucHello = "\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF";

INSTANTIATE_TEST_SUITE_P(
    ByteOrderMarks, Rules,
    ::testing::Values(RuleRow{"utf8MarkAlone", "\xEF\xBB\xBF", E::Utf8},
                      RuleRow{"utf8MarkBeforeShiftJis", "\xEF\xBB\xBF" + kSjisHello, E::Utf8},
                      RuleRow{"utf16LeMark", std::string("\xFF\xFEx\0y\0", 6), E::Utf16Le},
                      RuleRow{"utf16LeMarkBeforeShiftJis", "\xFF\xFE" + kSjisHello, E::Utf16Le},
                      RuleRow{"utf16BeMark", std::string("\xFE\xFF\0x\0y", 6), E::Utf16Be},
                      RuleRow{"utf16BeMarkAlone", "\xFE\xFF", E::Utf16Be},
                      RuleRow{"markNotAtTheStartIsNoMark", "a\xFF\xFE", E::CantTell}),
    kovrin::testing::RowName());

INSTANTIATE_TEST_SUITE_P(
    Ascii, Rules,
    ::testing::Values(RuleRow{"empty", "", E::CantTell}, RuleRow{"text", "Hello, world.\r\n", E::CantTell},
                      // What a terminal is sent: colours and the switch to ASCII, ESC ( B.
                      RuleRow{"terminalEscapes", "\t\x1B[31mred\x1B[0m\x1B(B", E::CantTell},
                      RuleRow{"japaneseOnlyPastTheLimit", kSjisHello, E::CantTell, Place::PastTheLimit}),
    kovrin::testing::RowName());

INSTANTIATE_TEST_SUITE_P(
    Iso2022Jp, Rules,
    ::testing::Values(RuleRow{"jisX0208", "\x1B$B$3$s$K$A$O\x1B(B", E::Iso2022Jp},
                      RuleRow{"jisX0208of1978", "\x1B$@$3$s\x1B(B", E::Iso2022Jp},
                      RuleRow{"jisX0212", "\x1B$(D0!\x1B(B", E::Iso2022Jp},
                      RuleRow{"jisRoman", "price \x1B(J\\100\x1B(B", E::Iso2022Jp},
                      RuleRow{"jisKatakana", "\x1B(I1234\x1B(B", E::Iso2022Jp},
                      RuleRow{"escapeAtTheLimit", "\x1B$B$3$s", E::Iso2022Jp, Place::AtTheLimit},
                      // Bytes over 0x7F: not ISO-2022-JP whatever escapes it holds.
                      RuleRow{"escapesAndShiftJis", "\x1B$B$3$s\x1B(B" + kSjisHello, E::ShiftJis},
                      RuleRow{"escapesAndUtf8", "\x1B$B$3$s\x1B(B日本語", E::Utf8}),
    kovrin::testing::RowName());

INSTANTIATE_TEST_SUITE_P(
    Utf8, Rules,
    ::testing::Values(RuleRow{"japanese", "一行目です。\r\n二行目。", E::Utf8},
                      RuleRow{"oneTwoByteCharacter", "Copyright © 2024", E::Utf8},
                      RuleRow{"fourByteCharacter", "𠮷野家", E::Utf8},
                      // A malformed byte: the UTF-8 reading still gives the most Japanese.
                      RuleRow{"strayByte", "日本語のテキストです\xFF", E::Utf8},
                      RuleRow{"cutAtTheLimit", "です\xE3\x81", E::Utf8, Place::AtTheLimit},
                      RuleRow{"fourByteCutAtTheLimit", "です\xF0\xA0\xAE", E::Utf8, Place::AtTheLimit},
                      // Forms UTF-8 forbids: nothing reads them as Japanese.
                      RuleRow{"surrogate", "\xED\xA0\x80", E::CantTell},
                      RuleRow{"overlong", "\xE0\x80\xAF", E::CantTell},
                      RuleRow{"pastU10FFFF", "\xF4\x90\x80\x80", E::CantTell},
                      RuleRow{"cutSurrogateAtTheLimit", "\xC3\xA9\xED\xA0", E::CantTell, Place::AtTheLimit}),
    kovrin::testing::RowName());

// EUC-JP kanji whose two bytes are also valid UTF-8, and UTF-8 text of the same blocks of code
// points: an EUC-JP reading wins only when none of the UTF-8 characters stands in running text.
INSTANTIATE_TEST_SUITE_P(
    Utf8OrEucJp, Rules,
    ::testing::Values(
        // "2021年: U+01EF, Latin Extended-B, after a digit.
        RuleRow{"eucKanjiAfterADigit", "\"2021\xC7\xAF", E::EucJp},
        // .SH 名: U+033E, a combining mark on a space.
        RuleRow{"eucKanjiAfterASpace", ".SH \xCC\xBE", E::EucJp},
        // 標 after a line end: U+0278, IPA.
        RuleRow{"eucKanjiAfterALineEnd", ".PP\n\xC9\xB8", E::EucJp},
        // (4文: U+02B8, a spacing modifier letter.
        RuleRow{"eucKanjiAfterAParenthesis", "(4\xCA\xB8", E::EucJp},
        // 名 first: a mark on nothing.
        RuleRow{"eucKanjiFirst", "\xCC\xBE\n.El", E::EucJp},
        // 年名: a mark on a letter that itself stands in no word.
        RuleRow{"eucTwoKanji", "\xC7\xAF\xCC\xBE", E::EucJp},
        RuleRow{"eucKanjiAtTheLimit", "\"2021\xC7\xAF", E::EucJp, Place::AtTheLimit},
        // ANSI標: after a Latin letter the same bytes are a word's letter, ɸ.
        RuleRow{"eucKanjiAfterALetterIsUtf8", "ANSI\xC9\xB8", E::Utf8},
        // Letters and marks of these blocks inside words.
        RuleRow{"hawaiianOkinaInAWord", "Hawai\xCA\xBBi", E::Utf8},
        RuleRow{"ipaInAWord", "/b\xC9\xAAt/", E::Utf8}, RuleRow{"vietnamese", "S\xC6\xA1n La", E::Utf8},
        RuleRow{"combiningAcute", "cafe\xCC\x81", E::Utf8},
        // The apostrophe letters begin words too.
        RuleRow{"okinaBeginningAWord", "the \xCA\xBBokina", E::Utf8},
        RuleRow{"modifierApostrophe", "\xCA\xBC", E::Utf8},
        // A pinyin tone alone: C7 8E is no EUC-JP character.
        RuleRow{"pinyinToneAlone", "tone 3: \xC7\x8E", E::Utf8},
        // IPA after a bracket or a slash: Shift_JIS reads them whole (a lone half-width katakana,
        // then kanji or kana) but is not asked.
        RuleRow{"ipaWithAMark", "[\xC9\x94\xCC\x83]", E::Utf8},
        RuleRow{"ipaWithAStressMark", "/\xCB\x88\xCA\x8Artekst/", E::Utf8},
        // Any character of running text decides for UTF-8, wherever it stands.
        RuleRow{"withCopyright", "\"2021\xC7\xAF \xC2\xA9", E::Utf8},
        // Nasals and liquids of IPA, all but ʃ EUC-JP kanji: a reading with a malformed byte
        // does not win against valid UTF-8, however many kanji it has.
        RuleRow{"ipaSymbolsOneNotEucJp",
                "\xC9\xB1 \xC9\xB2 \xC9\xB3 \xC9\xB4 \xC9\xAD \xC9\xAE \xC9\xB0 \xC9\xBB \xC9\xBD \xC9\xBE "
                "\xCA\x83",
                E::Utf8},
        // The cost: an IPA symbol standing alone in ASCII reads as an EUC-JP kanji ([ɾ] is [評]).
        RuleRow{"ipaSymbolAloneReadsAsKanji", "[\xC9\xBE]", E::EucJp}),
    kovrin::testing::RowName());

INSTANTIATE_TEST_SUITE_P(
    ShiftJisOrEucJp, Rules,
    ::testing::Values(
        RuleRow{"shiftJisKana", kSjisHello, E::ShiftJis}, RuleRow{"eucJpKana", kEucHello, E::EucJp},
        // 学問: read as Shift_JIS, ｳﾘﾌ and a lead byte the source ends on.
        RuleRow{"eucJpKanji", "\xB3\xD8\xCC\xE4", E::EucJp},
        // ﾃﾞｰﾀを保存: a half-width word in a sentence.
        RuleRow{"shiftJisHalfwidthWord", "\xC3\xDE\xB0\xC0\x82\xF0\x95\xDB\x91\xB6", E::ShiftJis},
        // ｶﾀｶﾅ alone: a run of half-width katakana loses to the EUC-JP reading, 陛闇.
        RuleRow{"halfwidthRunAlone", "\xB6\xC0\xB6\xC5", E::EucJp},
        // ①番, 髙橋, 纊: NEC row 13, IBM and NEC-selected IBM extensions.
        RuleRow{"cp932Nec", "\x87\x40\x94\xD4", E::ShiftJis},
        RuleRow{"cp932Ibm", "\xFB\xFC\x8B\xB4", E::ShiftJis},
        RuleRow{"cp932NecSelectedIbm", "\xED\x40" + kSjisHello, E::ShiftJis},
        // ｱｲｳです: half-width katakana of EUC-JP.
        RuleRow{"eucJpHalfwidth", "\x8E\xB1\x8E\xB2\x8E\xB3\xA4\xC7\xA4\xB9", E::EucJp},
        // 丂です: JIS X 0212.
        RuleRow{"eucJpJisX0212", "\x8F\xB0\xA1\xA4\xC7\xA4\xB9", E::EucJp},
        // Ü in a table: read as Shift_JIS, a kanji and a lone half-width katakana.
        RuleRow{"eucJpJisX0212InATable", "B6\t\x8F\xAB\xDC\tLATIN", E::EucJp},
        // Ô last in a table: read as Shift_JIS, a kanji and a lead byte the source ends on, which
        // no whole source does.
        RuleRow{"eucJpJisX0212Last", "FF\t\x8F\xAB\xF3", E::EucJp},
        // A kanji of JIS level 2 both ways: a tie.
        RuleRow{"tieIsShiftJis", "\xE6\xC6", E::ShiftJis},
        RuleRow{"shiftJisCutAtTheLimit", kSjisHello + "\x82", E::ShiftJis, Place::AtTheLimit},
        RuleRow{"eucJpCutAtTheLimit", kEucHello + "\xA4", E::EucJp, Place::AtTheLimit},
        RuleRow{"eucJpX0212CutAtTheLimit", kEucHello + "\x8F\xB0", E::EucJp, Place::AtTheLimit},
        // A whole source ending inside a character: that counts against Shift_JIS, which still wins.
        RuleRow{"wholeSourceEndingInsideACharacter", kSjisHello + kSjisHello + "\x82", E::ShiftJis}),
    kovrin::testing::RowName());

INSTANTIATE_TEST_SUITE_P(NotJapanese, Rules,
                         ::testing::Values(RuleRow{"latin1", "caf\xE9 au lait", E::CantTell},
                                           RuleRow{"latin1Copyright", "\xA9 2024", E::CantTell},
                                           RuleRow{"bytesNoEncodingHas", "\x80\xA0\xFD\xFE\xFF", E::CantTell},
                                           RuleRow{"privateUse", "\xF0\x40\xF9\xFC", E::CantTell}),
                         kovrin::testing::RowName());

// Every byte and pair of bytes, and the three-byte forms after the lead bytes that take them:
// pure ASCII tells nothing, and nothing reads past the bytes given (run under the sanitizers).
TEST(DetectEncoding, ShortInputs) {
    for (int a = 0; a < 256; ++a) {
        const std::string one(1, static_cast<char>(a));
        const DetectedEncoding e = DetectEncoding(one);
        if (a < 0x80) {
            EXPECT_EQ(e, DetectedEncoding::CantTell) << a;
        }
        for (int b = 0; b < 256; ++b) {
            const std::string two = one + static_cast<char>(b);
            const DetectedEncoding f = DetectEncoding(two);
            if (a < 0x80 && b < 0x80) {
                EXPECT_EQ(f, DetectedEncoding::CantTell) << a << ' ' << b;
            }
            for (const char lead : {'\x8F', '\xE3', '\xF0'}) DetectEncoding(lead + two);
        }
    }
}

// Pieces of real text in each encoding (tests/data/detector/pieces.txt, written by
// bench/detector/make_pieces.py): of 16 characters and more, every one named right; of 4 and 8,
// at least 99 in 100.
TEST(DetectEncoding, RealPieces) {
    std::ifstream in(std::filesystem::path(KOVRIN_TEST_DATA) / "detector" / "pieces.txt");
    ASSERT_TRUE(in);
    const std::map<std::string, DetectedEncoding> encodings = {{"shift_jis", DetectedEncoding::ShiftJis},
                                                               {"euc-jp", DetectedEncoding::EucJp},
                                                               {"iso-2022-jp", DetectedEncoding::Iso2022Jp},
                                                               {"utf-8", DetectedEncoding::Utf8}};
    struct Tally {
        int right = 0;
        int all = 0;
        std::string misses;  // shown when the figure falls short
    };
    std::map<std::pair<std::string, int>, Tally> tally;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string encoding, kind, source, hex;
        int characters = 0;
        fields >> encoding >> characters >> kind >> source >> hex;
        ASSERT_TRUE(encodings.count(encoding)) << line;
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        }
        Tally& t = tally[{encoding, characters}];
        ++t.all;
        const DetectedEncoding named = DetectEncoding(bytes);
        if (named == encodings.at(encoding)) {
            ++t.right;
        } else {
            t.misses += "\n  named " + std::string(Name(named)) + ": " + hex;
        }
    }
    ASSERT_EQ(tally.size(), 16u);  // four encodings, four lengths
    for (const auto& [key, t] : tally) {
        const auto& [encoding, characters] = key;
        EXPECT_GE(t.all, 15) << encoding << ' ' << characters;
        if (characters >= 16) {
            EXPECT_EQ(t.right, t.all) << encoding << ' ' << characters << t.misses;
        } else {
            EXPECT_GE(t.right * 100, t.all * 99) << encoding << ' ' << characters << t.misses;
        }
    }
}

// A file is judged by the same bytes as the string of its start, however it hands them out and
// whatever length it reports (a file of /proc says 0).
class ReportsNoLength final : public testing::MemorySource {
public:
    using MemorySource::MemorySource;
    std::int64_t Length() override { return 0; }
};

class FailsToRead final : public SourceFile {
public:
    std::int64_t Length() override { return 10; }
    std::int64_t ReadAt(std::int64_t, char*, std::int64_t) override { return -1; }
};

TEST(DetectFile, ReadsTheStartInPiecesWhateverLengthItReports) {
    // Past kDetectionBytes of ASCII only UTF-8 would say otherwise: it is never read.
    const std::string longAscii = std::string(kDetectionBytes, 'a') + "\xE6\x97\xA5\xE6\x9C\xAC";
    testing::MemorySource shiftJis("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x82\xC5\x82\xB7\x81\x42",
                                   3);
    ReportsNoLength utf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 1);
    testing::MemorySource ascii(longAscii, 4096);
    FailsToRead failing;
    EXPECT_EQ(DetectEncoding(shiftJis), DetectedEncoding::ShiftJis);
    EXPECT_EQ(DetectEncoding(utf8), DetectedEncoding::Utf8);
    EXPECT_EQ(DetectEncoding(ascii), DetectedEncoding::CantTell);
    EXPECT_EQ(DetectEncoding(failing), DetectedEncoding::CantTell);
}

TEST(DetectFile, UnicodeIsDeclaredUtf8AndNothingWhereItCantTell) {
    EXPECT_EQ(DeclaredEncodingOf(DetectedEncoding::Utf16Le), Encoding::Utf8);
    EXPECT_EQ(DeclaredEncodingOf(DetectedEncoding::Utf16Be), Encoding::Utf8);
    EXPECT_EQ(DeclaredEncodingOf(DetectedEncoding::Utf8), Encoding::Utf8);
    EXPECT_EQ(DeclaredEncodingOf(DetectedEncoding::EucJp), Encoding::EucJp);
    EXPECT_EQ(DeclaredEncodingOf(DetectedEncoding::CantTell), std::nullopt);
}

}  // namespace
}  // namespace kovrin
