#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/TextEncoding.h"
#include "tests/support/RowName.h"

namespace kovrin::text {
namespace {

struct Case {
    const char* name;
    std::string utf8;
    std::string cp932;
};
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

class Cp932 : public ::testing::TestWithParam<Case> {};

TEST_P(Cp932, GivesTheseBytes) {
    EXPECT_EQ(Cp932FromUtf8OrReference(GetParam().utf8), GetParam().cp932);
}

// Escapes keep every byte visible: the left column is UTF-8, the right code page 932.
INSTANTIATE_TEST_SUITE_P(
    Text, Cp932,
    ::testing::Values(
        Case{"Empty", "", ""},
        Case{"AsciiUnchanged", "Notes <b>&amp;</b> 0-9 ~{}|", "Notes <b>&amp;</b> 0-9 ~{}|"},
        Case{"ControlBytesAndNulUnchanged", std::string("a\r\n\t\0b", 6), std::string("a\r\n\t\0b", 6)},
        Case{"Kanji", "日本語テキスト", "\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67"},
        Case{"HalfWidthKatakanaOneByteEach", "ﾃｷｽﾄｶﾞ", "\xC3\xB7\xBD\xC4\xB6\xDE"},
        // The Windows code page keeps the backslash; plain Shift_JIS would make it a yen sign.
        Case{"BackslashStays", "C:\\dir\\a.css", "C:\\dir\\a.css"}, Case{"FullWidthTilde", "～", "\x81\x60"},
        Case{"NecCircledDigit", "①", "\x87\x40"}, Case{"IbmExtensionKanji", "髙", "\xFB\xFC"},
        Case{"TrailByteThatLooksLikeBackslash", "表", "\x95\x5C"},
        // Input methods on Linux give the JIS forms of these; each lands on its code page 932 byte
        // pair rather than on a reference.
        Case{"JisFormsOfWaveDashMinusBarsCentPoundNotDash", "〜−‖¢£¬—",
             "\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5C"},
        // Japanese fonts draw 5C as the yen sign, so the yen sign typed becomes that byte.
        Case{"YenSignBecomes5C", "¥100",
             "\x5C"
             "100"},
        // Characters the code page lacks become references, so nothing typed is lost.
        Case{"EmojiBecomesReference", "a😀b", "a&#x1F600;b"},
        Case{"ReferencesUseUpperCaseHex", "€한", "&#x20AC;&#xD55C;"},
        Case{"ReferenceAtEachEnd", "😀あ😀", "&#x1F600;\x82\xA0&#x1F600;"},
        Case{"TwoReferencesInARow", "😀😀", "&#x1F600;&#x1F600;"},
        // Bytes outside well-formed UTF-8 pass one by one, and the text around them converts.
        Case{"StrayContinuationByte", "a\x80あ", "a\x80\x82\xA0"},
        Case{"CutOffSequenceAtTheEnd", "あ\xE3\x81", "\x82\xA0\xE3\x81"},
        Case{"CutOffSequenceBeforeAscii",
             "\xE3\x81"
             "a",
             "\xE3\x81"
             "a"},
        Case{"OverlongSlash", "\xC0\xAF", "\xC0\xAF"},
        Case{"EncodedSurrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
        Case{"PastLastCodePoint", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
        Case{"CodePage932BytesAlreadyPassAsFarAsTheyAreNotUtf8", "\x82\xA0", "\x82\xA0"}),
    kovrin::testing::RowName());

TEST(Cp932Long, TextLongerThanOneConversionBufferKeepsEveryCharacter) {
    std::string utf8;
    std::string cp932;
    for (int i = 0; i < 5000; ++i) {
        utf8 += i % 100 == 99 ? "😀" : "語";
        cp932 += i % 100 == 99 ? "&#x1F600;" : "\x8C\xEA";
    }
    EXPECT_EQ(Cp932FromUtf8OrReference(utf8), cp932);
}

// The title and href in the encoding the page declares: the characters of code page 932 that
// JIS X 0208 holds as EUC-JP or ISO-2022-JP, anything else as a reference.
struct DeclaredCase {
    const char* name;
    Encoding encoding;
    std::string utf8;
    std::string bytes;
};
void PrintTo(const DeclaredCase& row, std::ostream* out) {
    *out << row.name;
}

class InDeclaredEncoding : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(InDeclaredEncoding, GivesTheseBytes) {
    EXPECT_EQ(SystemTextEncoder().Encode(GetParam().utf8, GetParam().encoding), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Text, InDeclaredEncoding,
    ::testing::Values(
        DeclaredCase{"ShiftJisIsCodePage932", Encoding::ShiftJis, "日本語ﾃ😀",
                     "\x93\xFA\x96\x7B\x8C\xEA\xC3&#x1F600;"},
        DeclaredCase{"EucJpAsciiUnchanged", Encoding::EucJp, "Notes <b>&amp;</b> ~{}|",
                     "Notes <b>&amp;</b> ~{}|"},
        DeclaredCase{"EucJpKanjiAndKatakana", Encoding::EucJp, "日本語テキスト",
                     "\xC6\xFC\xCB\xDC\xB8\xEC\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8"},
        DeclaredCase{"EucJpFirstPlaceAndLastKanji", Encoding::EucJp, "\u3000熙", "\xA1\xA1\xF4\xA6"},
        DeclaredCase{"EucJpHalfWidthKatakana", Encoding::EucJp, "ﾃｷｽﾄ", "\x8E\xC3\x8E\xB7\x8E\xBD\x8E\xC4"},
        DeclaredCase{"EucJpNecRowAndTilde", Encoding::EucJp, "～①", "\xA1\xC1\xAD\xA1"},
        DeclaredCase{"EucJpIbmExtensionBecomesReference", Encoding::EucJp, "髙", "&#x9AD9;"},
        DeclaredCase{"EucJpYenSignAsInCodePage932", Encoding::EucJp, "¥\\", "\x5C\x5C"},
        DeclaredCase{"EucJpEmojiBecomesReference", Encoding::EucJp, "a😀b", "a&#x1F600;b"},
        DeclaredCase{"EucJpBytesThatAreNotUtf8Pass", Encoding::EucJp, "a\x80\xC6\xFC", "a\x80\xC6\xFC"},
        DeclaredCase{"IsoAsciiNeedsNoEscape", Encoding::Iso2022Jp, "main.css", "main.css"},
        DeclaredCase{"IsoKanjiBetweenEscapesEndingInAscii", Encoding::Iso2022Jp, "日本語テキスト",
                     "\x1B$BF|K\\8l%F%-%9%H\x1B(B"},
        DeclaredCase{"IsoBackToAsciiBetweenKanji", Encoding::Iso2022Jp, "第3回",
                     "\x1B$BBh\x1B(B3\x1B$B2s\x1B(B"},
        DeclaredCase{"IsoHalfWidthKatakanaBecomesReferences", Encoding::Iso2022Jp, "aﾃ字",
                     "a&#xFF83;\x1B$B;z\x1B(B"},
        DeclaredCase{"IsoReferenceLeavesKanjiFirst", Encoding::Iso2022Jp, "字😀", "\x1B$B;z\x1B(B&#x1F600;"},
        DeclaredCase{"IsoIbmExtensionBecomesReference", Encoding::Iso2022Jp, "髙", "&#x9AD9;"},
        DeclaredCase{"IsoEmpty", Encoding::Iso2022Jp, "", ""},
        DeclaredCase{"Utf8KeepsEveryCharacter", Encoding::Utf8, "日本語ﾃ髙😀~\\", "日本語ﾃ髙😀~\\"}),
    kovrin::testing::RowName());

}  // namespace
}  // namespace kovrin::text
