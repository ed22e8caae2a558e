// The title and the style sheet href as the head writes them: their markup characters escaped as
// typed, then encoded in the head's encoding by the system's encoder. In ISO-2022-JP the two bytes
// of a kanji or kana may be " & < or >; those must reach the page unchanged.
#include <gtest/gtest.h>

#include <string>

#include "engine/FileProc.h"
#include "platform/TextEncoding.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

using kovrin::testing::PrintTo;

struct HeadTextRow {
    const char* name;
    std::int32_t charCodeIndex;  // the encoding the meta element declares; -1: none, code page 932
    std::string title;
    std::string href;
    std::string titleBytes;  // between <title> and </title>
    std::string hrefBytes;   // between href=" and "
};

class HeadTexts : public ::testing::TestWithParam<HeadTextRow> {};

TEST_P(HeadTexts, AreEscapedThenEncoded) {
    const HeadTextRow& row = GetParam();
    ConversionOptions options;
    options.titleText = row.title;
    options.cssHref = row.href;
    options.charCodeIndex = row.charCodeIndex;
    const std::string head = MakeFileProc(options, text::SystemTextEncoder()).GetFrame(0);
    EXPECT_NE(head.find("<title>" + row.titleBytes + "</title>\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("<link rel=\"STYLESHEET\" href=\"" + row.hrefBytes + "\" type=\"text/css\">\r\n"),
              std::string::npos)
        << head;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeadTexts,
    ::testing::Values(
        // あ 七 丈 Α are $" <7 >f &! in JIS X 0208.
        HeadTextRow{"iso2022jpTwoByteCharactersKeepTheirBytes", 0, "あ七丈Α \"<&>\"", "あ七丈Α.css",
                    "\x1B$B$\"<7>f&!\x1B(B &quot;&lt;&amp;&gt;&quot;", "\x1B$B$\"<7>f&!\x1B(B.css"},
        HeadTextRow{"iso2022jpAttributeCannotBeLeft", 0, "x", "\"><script>alert(1)</script>", "x",
                    "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        HeadTextRow{"iso2022jpEncodersReferencesStayReferences", 0, "&😀", "ﾃ&", "&amp;&#x1F600;",
                    "&#xFF83;&amp;"},
        HeadTextRow{"shiftJisTitleCannotBeLeft", 1, "</title><script>", "a.css?x=1&y=2",
                    "&lt;/title&gt;&lt;script&gt;", "a.css?x=1&amp;y=2"},
        HeadTextRow{"eucJpAroundKanji", 2, "日本<語>", "\"日\".css", "\xC6\xFC\xCB\xDC&lt;\xB8\xEC&gt;",
                    "&quot;\xC6\xFC&quot;.css"},
        HeadTextRow{"utf8", 3, "a\"b", "<日>", "a&quot;b", "&lt;日&gt;"},
        HeadTextRow{"noDeclaredEncodingIsCodePage932", -1, "日&本", "'x'.css", "\x93\xFA&amp;\x96\x7B",
                    "'x'.css"},
        HeadTextRow{"typedReferenceIsShownAsTyped", 3, "&amp; &#x41;", "&lt;", "&amp;amp; &amp;#x41;",
                    "&amp;lt;"}),
    kovrin::testing::RowName());

}  // namespace
}  // namespace kovrin
