#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/TextEncoding.h"
#include "tests/support/RowName.h"

namespace kovrin::platform {
namespace {

struct Case {
    const char* name;
    std::string utf8;
    std::string cp932;
};
void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

class Cp932 : public ::testing::TestWithParam<Case> {};

TEST_P(Cp932, GivesTheseBytes) {
    EXPECT_EQ(Cp932FromUtf8(GetParam().utf8), GetParam().cp932);
}

// Escapes keep every byte visible: the left column is UTF-8, the right code page 932.
INSTANTIATE_TEST_SUITE_P(
    Text, Cp932,
    ::testing::Values(
        Case{"Empty", "", ""},
        Case{"AsciiUnchanged", "Notes <b>&amp;</b> 0-9 ~{}|", "Notes <b>&amp;</b> 0-9 ~{}|"},
        Case{"ControlBytesAndNulUnchanged", std::string("a\r\n\t\0b", 6), std::string("a\r\n\t\0b", 6)},
        Case{"Kanji", "日本語テキスト",
             "\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67"},
        Case{"HalfWidthKatakanaOneByteEach", "ﾃｷｽﾄｶﾞ", "\xC3\xB7\xBD\xC4\xB6\xDE"},
        // The Windows code page keeps the backslash; plain Shift_JIS would make it a yen sign.
        Case{"BackslashStays", "C:\\dir\\a.css", "C:\\dir\\a.css"},
        Case{"FullWidthTilde", "～", "\x81\x60"},
        Case{"NecCircledDigit", "①", "\x87\x40"},
        Case{"IbmExtensionKanji", "髙", "\xFB\xFC"},
        Case{"TrailByteThatLooksLikeBackslash", "表", "\x95\x5C"},
        // Input methods on Linux give the JIS forms of these; each lands on its code page 932 byte
        // pair rather than on a reference.
        Case{"JisFormsOfWaveDashMinusBarsCentPoundNotDash", "〜−‖¢£¬—",
             "\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5C"},
        // Japanese fonts draw 5C as the yen sign, so the yen sign typed becomes that byte.
        Case{"YenSignBecomes5C", "¥100", "\x5C" "100"},
        // Characters the code page lacks become references, so nothing typed is lost.
        Case{"EmojiBecomesReference", "a😀b", "a&#x1F600;b"},
        Case{"ReferencesUseUpperCaseHex", "€한", "&#x20AC;&#xD55C;"},
        Case{"ReferenceAtEachEnd", "😀あ😀", "&#x1F600;\x82\xA0&#x1F600;"},
        Case{"TwoReferencesInARow", "😀😀", "&#x1F600;&#x1F600;"},
        // Bytes outside well-formed UTF-8 pass one by one, and the text around them converts.
        Case{"StrayContinuationByte", "a\x80あ", "a\x80\x82\xA0"},
        Case{"CutOffSequenceAtTheEnd", "あ\xE3\x81", "\x82\xA0\xE3\x81"},
        Case{"CutOffSequenceBeforeAscii", "\xE3\x81" "a", "\xE3\x81" "a"},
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
    EXPECT_EQ(Cp932FromUtf8(utf8), cp932);
}

}  // namespace
}  // namespace kovrin::platform
