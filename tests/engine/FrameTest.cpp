/*
 * Checks the HTML text that FileProc::GetFrame puts around a converted document: part 0 gives the
 * head up to the opened body, and every other part tried gives the closing tail. Each test takes
 * an engine from AllOn, changes single options and compares the complete text, so the order title,
 * meta, link is fixed as well. Tables of rows cover the charset index and the title and stylesheet
 * texts. GetFrame inserts those texts unescaped; the separate function
 * WithMarkupCharactersEscaped, which turns markup characters into references, has its own table
 * here.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/FileProc.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

using kovrin::testing::PrintTo;

// The three fixed pieces take 16, 35 and 16 bytes, and the byte counts expected below are sums
// that start from them.
constexpr const char* kOpen = "<html>\r\n<head>\r\n";
constexpr const char* kBody = "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
constexpr const char* kTail = "</body>\r\n</html>";

// The fixed part of the element takes 64 bytes including its CR LF, so it is 75 bytes long for
// iso-2022-jp and 73 for shift_jis.
std::string Meta(const std::string& name) {
    return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + name + "\">\r\n";
}

// Starts with the flags on, so that a test only has to clear the one it is about. A set flag with
// an empty title or stylesheet text still writes no element, which lets callers drop those two by
// passing "".
FileProc AllOn(std::string title, std::int32_t charCode, std::string css) {
    FileProc engine;
    ConversionOptions& options = engine.options;
    options.tagP = options.tagBr = options.tagHeader = options.title = true;
    options.charCode = options.css = true;
    options.titleText = std::move(title);
    options.charCodeIndex = charCode;
    options.cssHref = std::move(css);
    return engine;
}

// The sum is 51 bytes of fixed head, 22 for the title, 73 for the meta and 57 for the link
// element. Checking the size beside the text also catches a slip made in both the helpers and the
// engine.
TEST(Frame, HeadWithEveryElementIs203Bytes) {
    const FileProc engine = AllOn("Notes", 1, "main.css");
    const std::string head = engine.GetFrame(0);
    EXPECT_EQ(head, std::string(kOpen) + "<title>Notes</title>\r\n" + Meta("shift_jis") +
                        "<link rel=\"STYLESHEET\" href=\"main.css\" type=\"text/css\">\r\n" + kBody);
    EXPECT_EQ(head.size(), 203u);
    EXPECT_EQ(engine.GetFrame(1), kTail);
    EXPECT_EQ(engine.GetFrame(1).size(), 16u);
}

// Empty title and stylesheet texts write nothing although their flags are set, which leaves 16 +
// 75 + 35 = 126 bytes.
TEST(Frame, WindowDefaultsGive126Bytes) {
    const FileProc engine = AllOn("", 0, "");
    EXPECT_EQ(engine.GetFrame(0), std::string(kOpen) + Meta("iso-2022-jp") + kBody);
    EXPECT_EQ(engine.GetFrame(0).size(), 126u);
}

// A clear flag wins over the value kept beside it: title, index and stylesheet are still filled
// in, yet only 16 + 35 bytes remain.
TEST(Frame, NoOptionalElementsGive51Bytes) {
    FileProc engine = AllOn("Notes", 1, "main.css");
    engine.options.title = engine.options.charCode = engine.options.css = false;
    EXPECT_EQ(engine.GetFrame(0), std::string(kOpen) + kBody);
    EXPECT_EQ(engine.GetFrame(0).size(), 51u);
}

// tagHeader governs the head and the tail together, so a document can never get one without the
// other.
TEST(Frame, WithoutHeaderBothPartsAreEmpty) {
    FileProc engine = AllOn("Notes", 1, "main.css");
    engine.options.tagHeader = false;
    for (const std::int32_t part : {0, 1, -1, 7}) EXPECT_EQ(engine.GetFrame(part), "") << part;
}

// The part is only told apart as zero or not zero. It is no index that could run out of range,
// hence the negative and extreme values.
TEST(Frame, EveryNonZeroPartIsTheTail) {
    const FileProc engine = AllOn("", 0, "");
    for (const std::int32_t part : {1, -1, 2, INT32_MIN, INT32_MAX})
        EXPECT_EQ(engine.GetFrame(part), kTail) << part;
}

TEST(Frame, AnyNonZeroFlagByteCountsAsSet) {
    FileProc engine = AllOn("T", 0, "");
    engine.options.tagHeader = static_cast<bool>(0x80);
    engine.options.title = static_cast<bool>(2);
    EXPECT_EQ(engine.GetFrame(0), std::string(kOpen) + "<title>T</title>\r\n" + Meta("iso-2022-jp") + kBody);
}

// One charset choice: whether the flag is set, which index is selected, and the complete meta
// element expected, or "" for none.
struct CharCodeRow {
    const char* name;
    std::uint8_t flag;
    std::int32_t index;
    std::string meta;
};

// The leading :: is needed, because inside kovrin a plain testing names kovrin::testing and not
// the GoogleTest namespace.
class FrameCharCode : public ::testing::TestWithParam<CharCodeRow> {};

// Title and stylesheet are empty, so the meta element is all that can stand between the two fixed
// pieces.
TEST_P(FrameCharCode, MetaElement) {
    FileProc engine = AllOn("", GetParam().index, "");
    engine.options.charCode = GetParam().flag != 0;
    EXPECT_EQ(engine.GetFrame(0), std::string(kOpen) + GetParam().meta + kBody);
}

// Indexes 0 to 3 each name a charset. A larger one falls back to iso-2022-jp, while a negative one
// means no selection and writes no element even with the flag set. The last row has a valid index
// and a clear flag, so the flag must be what stops it.
INSTANTIATE_TEST_SUITE_P(
    Rows, FrameCharCode,
    ::testing::Values(CharCodeRow{"iso2022jp", 1, 0, Meta("iso-2022-jp")},
                      CharCodeRow{"shiftJis", 1, 1, Meta("shift_jis")},
                      CharCodeRow{"eucJp", 1, 2, Meta("euc-jp")}, CharCodeRow{"utf8", 1, 3, Meta("utf-8")},
                      CharCodeRow{"fourFallsBackToIso2022jp", 1, 4, Meta("iso-2022-jp")},
                      CharCodeRow{"largeFallsBackToIso2022jp", 1, INT32_MAX, Meta("iso-2022-jp")},
                      CharCodeRow{"noSelectionWritesNoMeta", 1, -1, ""},
                      CharCodeRow{"anyNegativeWritesNoMeta", 1, INT32_MIN, ""},
                      CharCodeRow{"flagClearWritesNoMeta", 0, 1, ""}),
    kovrin::testing::RowName());

struct TextRow {
    const char* name;
    std::uint8_t titleFlag;
    std::string title;
    std::uint8_t cssFlag;
    std::string css;
    std::string between;  // what stands between the open and the meta element, and after it
    std::string link;
};

class FrameTexts : public ::testing::TestWithParam<TextRow> {};

// The charset index stays 0, so the meta element is the same in each row and shows on which side
// of it the title and the link are written.
TEST_P(FrameTexts, TitleAndLinkElements) {
    const TextRow& row = GetParam();
    FileProc engine = AllOn(row.title, 0, row.css);
    engine.options.title = row.titleFlag != 0;
    engine.options.css = row.cssFlag != 0;
    EXPECT_EQ(engine.GetFrame(0), std::string(kOpen) + row.between + Meta("iso-2022-jp") + row.link + kBody);
}

std::string Link(const std::string& href) {
    return "<link rel=\"STYLESHEET\" href=\"" + href + "\" type=\"text/css\">\r\n";
}

// Texts go in byte for byte, blanks and quotes included, but only up to the first zero byte: "ab",
// zero, "cd" gives the title "ab", and a stylesheet that begins with a zero byte counts as empty
// and gives no link. Those strings need an explicit length, since a plain literal would already
// stop at the zero.
INSTANTIATE_TEST_SUITE_P(Rows, FrameTexts,
                         ::testing::Values(TextRow{"emptyTitleGivesNoElement", 1, "", 1, "", "", ""},
                                           TextRow{"titleFlagClearHidesText", 0, "Notes", 0, "a.css", "", ""},
                                           TextRow{"markupCharactersAreNotEscaped", 1, "<a & \"b\">", 1,
                                                   "x\".css", "<title><a & \"b\"></title>\r\n",
                                                   Link("x\".css")},
                                           TextRow{"blanksAreKept", 1, "  ", 1, " s.css ",
                                                   "<title>  </title>\r\n", Link(" s.css ")},
                                           TextRow{"shiftJisBytesPassUnchanged", 1, "\x93\xFA\x96\x7B", 1, "",
                                                   "<title>\x93\xFA\x96\x7B</title>\r\n", ""},
                                           TextRow{"textEndsAtAZeroByte", 1, std::string("ab\0cd", 5), 1,
                                                   std::string("\0x", 2), "<title>ab</title>\r\n", ""}),
                         kovrin::testing::RowName());

struct EscapeRow {
    const char* name;
    std::string typed;
    std::string escaped;
};

class MarkupCharacters : public ::testing::TestWithParam<EscapeRow> {};

// Works on text as typed by a user and returns what may stand inside an element or a quoted
// attribute.
TEST_P(MarkupCharacters, BecomeCharacterReferences) {
    EXPECT_EQ(WithMarkupCharactersEscaped(GetParam().typed), GetParam().escaped);
}

// Each ampersand is replaced even where it begins a reference, so a typed "&amp;" shows up again
// as those five characters. Unlike the frame texts, a zero byte does not end the text here: three
// bytes with a zero in the middle become six. Bytes that form no valid UTF-8 pass through.
INSTANTIATE_TEST_SUITE_P(
    Rows, MarkupCharacters,
    ::testing::Values(EscapeRow{"eachOfTheFour", "<a href=\"x\">&</a>",
                                "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;"},
                      EscapeRow{"aTypedReferenceIsText", "&amp;&#x41;", "&amp;amp;&amp;#x41;"},
                      EscapeRow{"othersKept", "it's = ~ \\ \t", "it's = ~ \\ \t"},
                      EscapeRow{"multiByteCharactersKept", "日本語ﾃ😀", "日本語ﾃ😀"},
                      EscapeRow{"bytesThatAreNotUtf8Kept", "\x93\xFA\x80<", "\x93\xFA\x80&lt;"},
                      EscapeRow{"zeroByteKept", std::string("a\0<", 3), std::string("a\0&lt;", 6)},
                      EscapeRow{"empty", "", ""}),
    kovrin::testing::RowName());

// The engine is const and keeps no position between calls, so asking for a part again must not
// change it.
TEST(Frame, RepeatedCallsGiveTheSameText) {
    const FileProc engine = AllOn("Notes", 2, "main.css");
    EXPECT_EQ(engine.GetFrame(0), engine.GetFrame(0));
    EXPECT_EQ(engine.GetFrame(1), engine.GetFrame(1));
}

}  // namespace
}  // namespace kovrin
