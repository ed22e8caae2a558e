// The text's rewriting (escape, links, ruby): the rules in each encoding, the line breaks it leaves
// as the source's text decides them, and a randomised comparison with the literal reference,
// through the engine's loops with the text in pieces of every size.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ByteSink.h"
#include "engine/TextStage.h"
#include "platform/TextEncoding.h"
#include "tests/support/EachScanPath.h"
#include "tests/support/Layouts.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ScanPaths.h"

namespace kovrin {
namespace {

// Drives the rewriting at three levels: a whole text through TextStage::Rewrite, the same text in
// pieces through Write and Finish, and a complete page body through EngineBody. Hand-written rows
// give the expected output, either typed in UTF-8 and encoded for each entry of this table or
// spelled out as bytes of one encoding. The byte rows are also put to the literal reference, which
// then supplies the expected bodies for the generated texts. For ISO-2022-JP the typed rows are
// compared after idle escape sequences are removed from both sides.
const Encoding kEncodings[] = {Encoding::ShiftJis, Encoding::EucJp, Encoding::Utf8, Encoding::Iso2022Jp};

// Used in test names, so letters and digits alone. The switch has no default, which lets a
// compiler warn when an encoding is added; the last case leaves the switch so that each path
// returns a string.
const char* NameOf(Encoding encoding) {
    switch (encoding) {
        case Encoding::ShiftJis:
            return "ShiftJis";
        case Encoding::EucJp:
            return "EucJp";
        case Encoding::Utf8:
            return "Utf8";
        case Encoding::Iso2022Jp:
            break;
    }
    return "Iso2022Jp";
}

// The other options keep their defaults; the generated comparison sets the paragraph and line
// break tags afterwards.
ConversionOptions With(bool escape, bool links, bool ruby) {
    ConversionOptions options;
    options.escape = escape;
    options.links = links;
    options.ruby = ruby;
    return options;
}

// ISO-2022-JP with every escape sequence that changes nothing left out: one followed by another
// or by the end, or one to the mode the text is in. Texts that read the same then match.
std::string WithoutIdleShifts(const std::string& bytes) {
    std::string out;
    // ISO-2022-JP text starts in ASCII, so a leading ESC ( B is already idle.
    std::string mode = "\x1B(B";
    for (std::size_t i = 0; i < bytes.size();) {
        // An ESC with fewer than two bytes after it is no complete sequence and is copied like any
        // other byte.
        if (bytes[i] == '\x1B' && i + 2 < bytes.size()) {
            // Sequences that start with ESC $ ( have a fourth byte, as in ESC $ ( D; the others
            // handled here have three.
            const std::size_t size = bytes.compare(i, 3, "\x1B$(") == 0 ? 4 : 3;
            const std::string shift = bytes.substr(i, size);
            i += size;
            // The index is already past the sequence, so this looks at what follows it; the test
            // for the end comes first to keep the read inside the string. In ESC $ B ESC ( B "<"
            // the first sequence goes because another follows, the second because the mode is
            // still ASCII, and "<" alone remains.
            const bool idle = i >= bytes.size() || bytes[i] == '\x1B' || shift == mode;
            if (!idle) out += shift;
            // A dropped sequence must not change the mode, or the next one would be compared with
            // a mode the output never entered.
            if (!idle) mode = shift;
            continue;
        }
        out += bytes[i++];
    }
    return out;
}

struct RuleRow {
    const char* name;
    ConversionOptions options;
    const char* text;      // UTF-8, written in each encoding
    const char* expected;  // likewise
};

// With escape off, "&" is escaped inside the href but not in the visible address; with escape on
// it is escaped in both. A closing parenthesis belongs to the address only if it closes one opened
// there: in "A_(B))," the link keeps the first and leaves the second and the comma outside. A bar
// that starts a ruby base disappears from the output, while one without a usable reading stays as
// typed, like an empty, nested or open reading.
const RuleRow kRules[] = {
    {"escapeMarkupCharacters", With(true, false, false), "注意<重要> a&b &copy;",
     "注意&lt;重要&gt; a&amp;b &amp;copy;"},
    {"escapeOffKeepsTags", With(false, true, true), "<b>太字</b>&amp;", "<b>太字</b>&amp;"},
    {"linkWithQuery", With(false, true, false), "見てhttp://example.com/a?b=1&c=2。",
     "見て<a href=\"http://example.com/a?b=1&amp;c=2\">http://example.com/a?b=1&c=2</a>。"},
    {"linkEscaped", With(true, true, false), "<https://a.jp/?x&y>",
     "&lt;<a href=\"https://a.jp/?x&amp;y\">https://a.jp/?x&amp;y</a>&gt;"},
    {"linkStopsBeforeTrailingPunctuation", With(false, true, false), "(https://w.org/wiki/A_(B)), next.",
     "(<a href=\"https://w.org/wiki/A_(B)\">https://w.org/wiki/A_(B)</a>), next."},
    {"linkQuoteAndBang", With(false, true, false), "'http://a.jp/x'! http://b.jp/?;",
     "'<a href=\"http://a.jp/x\">http://a.jp/x</a>'! <a href=\"http://b.jp/\">http://b.jp/</a>?;"},
    {"linkEndsAtFullWidth", With(false, true, false), "http://a.jp/パス（注）",
     "<a href=\"http://a.jp/\">http://a.jp/</a>パス（注）"},
    {"noLinkWithoutAddress", With(false, true, false), "http:// http://. httpx://a ftp://a.jp",
     "http:// http://. httpx://a ftp://a.jp"},
    {"rubyWithBar", With(false, false, true), "｜青空《あおぞら》の下",
     "<ruby>青空<rp>（</rp><rt>あおぞら</rt><rp>）</rp></ruby>の下"},
    {"rubyWithAsciiBarAndAnyBase", With(false, false, true), "|ＡＢＣ文庫《えーびーしー》",
     "<ruby>ＡＢＣ文庫<rp>（</rp><rt>えーびーしー</rt><rp>）</rp></ruby>"},
    {"rubyBaseIsTheKanjiRun", With(false, false, true), "吾輩は猫《ねこ》である",
     "吾輩は<ruby>猫<rp>（</rp><rt>ねこ</rt><rp>）</rp></ruby>である"},
    {"rubyRunWithIterationMarks", With(false, false, true),
     "佐々木《ささき》と〆切《しめきり》とヶ月《かげつ》",
     "<ruby>佐々木<rp>（</rp><rt>ささき</rt><rp>）</rp></ruby>と<ruby>〆切<rp>（</rp><rt>しめきり</"
     "rt><rp>）</rp>"
     "</ruby>と<ruby>ヶ月<rp>（</rp><rt>かげつ</rt><rp>）</rp></ruby>"},
    {"rubyTwoOnALine", With(false, false, true), "東京《とうきょう》大阪《おおさか》",
     "<ruby>東京<rp>（</rp><rt>とうきょう</rt><rp>）</rp></ruby><ruby>大阪<rp>（</rp><rt>おおさか</"
     "rt><rp>）</rp></ruby>"},
    {"rubyWithoutKanjiStays", With(false, false, true), "ひらがな《かな》", "ひらがな《かな》"},
    {"rubyEmptyOrNestedOrOpenStays", With(false, false, true), "漢字《》漢字《か《な》》漢字《かんじ",
     "漢字《》漢字《か《な》》漢字《かんじ"},
    {"rubyBarWithoutReadingStays", With(false, false, true), "｜青空 と｜《あ》", "｜青空 と｜《あ》"},
    {"rubyNearerBarTakesIt", With(false, false, true), "｜あ｜青空《あおぞら》",
     "｜あ<ruby>青空<rp>（</rp><rt>あおぞら</rt><rp>）</rp></ruby>"},
    {"rubyEscaped", With(true, false, true), "｜a<b《x&y》",
     "<ruby>a&lt;b<rp>（</rp><rt>x&amp;y</rt><rp>）</rp></ruby>"},
    {"allThree", With(true, true, true), "漢字《かんじ》 http://a.jp/?q=1&r <注>",
     "<ruby>漢字<rp>（</rp><rt>かんじ</rt><rp>）</rp></ruby> <a href=\"http://a.jp/?q=1&amp;r\">"
     "http://a.jp/?q=1&amp;r</a> &lt;注&gt;"},
};

class Gatherer final : public ByteSink {
public:
    // Read after Flush, when the sink has handed over everything written to it.
    std::string text;

private:
    // The bytes are appended to a string of its own, so the piece need not outlive the call.
    void Deliver(std::string_view piece) override { text += piece; }
};

class RewritingRules : public ::testing::TestWithParam<std::tuple<RuleRow, Encoding>> {};

TEST_P(RewritingRules, HoldInEachEncoding) {
    const auto& [row, encoding] = GetParam();
    const text::SystemTextEncoder encoder;
    const std::string text = encoder.Encode(row.text, encoding);
    std::string expected = encoder.Encode(row.expected, encoding);
    std::string got = TextStage::Rewrite(text, row.options, encoding);
    // The encoder shifts where the characters need it, while the rewriting also shifts around the
    // tags it adds. Both can spell the same text with different idle sequences, so these are taken
    // out of both sides.
    if (encoding == Encoding::Iso2022Jp) {
        expected = WithoutIdleShifts(expected);
        got = WithoutIdleShifts(got);
    }
    EXPECT_EQ(got, expected);
    // Whatever the pieces the text comes in.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
        // A fresh stage and sink for each size, because a stage carries unfinished text and its
        // state from one Write to the next.
        TextStage stage(row.options, encoding);
        Gatherer sink;
        for (std::size_t at = 0; at < text.size(); at += piece)
            stage.Write(std::string_view(text).substr(at, piece), sink);
        // Finish tells the stage that no more text will come, which settles an address or a
        // reading still open at the end. It has to come before Flush, so that what it writes is
        // delivered too.
        stage.Finish(sink);
        sink.Flush();
        std::string pieces = sink.text;
        if (encoding == Encoding::Iso2022Jp) pieces = WithoutIdleShifts(pieces);
        EXPECT_EQ(pieces, expected) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RewritingRules,
                         ::testing::Combine(::testing::ValuesIn(kRules), ::testing::ValuesIn(kEncodings)),
                         [](const auto& row) {
                             // Each row runs once per encoding, so the row's name alone would not
                             // be unique; the result is, for example, linkEscaped_Utf8.
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    NameOf(std::get<1>(row.param));
                         });

// Bytes of one encoding that look like what the rules match but are part of a character.
struct ByteRow {
    const char* name;
    Encoding encoding;
    ConversionOptions options;
    std::string text;
    std::string expected;
};

// Written as bytes because an encoder given proper text would not produce a lone lead byte or a
// malformed one. The ISO-2022-JP rows are compared byte for byte, idle sequences included: each
// tag stands in ASCII, and the mode the source was in is restored after it. isoLineEndingInTwoByte
// therefore ends in ESC $ B, as its source never leaves two-byte mode.
const ByteRow kBytes[] = {
    // Shift_JIS: "Ｉ" ends in "h", "ポ" in "|", "ソ" in "\".
    {"shiftJisTrailH", Encoding::ShiftJis, With(false, true, false), "\x82\x68ttp://a.jp",
     "\x82\x68ttp://a.jp"},
    {"shiftJisTrailBar", Encoding::ShiftJis, With(false, false, true),
     "\x83|\x88\x9F\x81\x73\x82\xA0\x81\x74",
     "\x83|<ruby>\x88\x9F<rp>\x81\x69</rp><rt>\x82\xA0</rt><rp>\x81\x6A</rp></ruby>"},
    {"shiftJisLoneLeadBeforeAscii", Encoding::ShiftJis, With(true, false, false), "\x81<", "\x81&lt;"},
    // EUC-JP: a JIS X 0212 kanji (0x8F) is a base; half-width kana (0x8E) is not.
    {"eucJpThreeByteKanji", Encoding::EucJp, With(false, false, true), "\x8F\xB0\xA1\xA1\xD4\xA4\xA2\xA1\xD5",
     "<ruby>\x8F\xB0\xA1<rp>\xA1\xCA</rp><rt>\xA4\xA2</rt><rp>\xA1\xCB</rp></ruby>"},
    {"eucJpKanaIsNoBase", Encoding::EucJp, With(false, false, true), "\x8E\xB1\xA1\xD4\xA4\xA2\xA1\xD5",
     "\x8E\xB1\xA1\xD4\xA4\xA2\xA1\xD5"},
    // ISO-2022-JP: "<" and "&" inside two-byte mode are halves of characters.
    {"isoTwoByteHalves", Encoding::Iso2022Jp, With(true, true, false), "\x1B$B\x24\x3C\x24\x26\x1B(B<&",
     "\x1B$B\x24\x3C\x24\x26\x1B(B&lt;&amp;"},
    {"isoKanaModeIsNotAscii", Encoding::Iso2022Jp, With(true, false, false), "\x1B(I<\x1B(B<",
     "\x1B(I<\x1B(B&lt;"},
    {"isoRubyTagsInAscii", Encoding::Iso2022Jp, With(false, false, true), "\x1B$B4A;z!T$+$s$8!U\x1B(B",
     "\x1B$B\x1B(B<ruby>\x1B$B4A;z\x1B(B<rp>\x1B$B!J\x1B(B</rp><rt>\x1B$B$+$s$8\x1B(B</"
     "rt><rp>\x1B$B!K\x1B(B</rp>"
     "</ruby>\x1B(B"},
    {"isoLineEndingInTwoByte", Encoding::Iso2022Jp, With(false, false, true), "\x1B$B4A!T$+!U",
     "\x1B$B\x1B(B<ruby>\x1B$B4A\x1B(B<rp>\x1B$B!J\x1B(B</rp><rt>\x1B$B$+\x1B(B</rt><rp>\x1B$B!K\x1B(B</rp>"
     "</ruby>\x1B$B"},
    // UTF-8: an ideograph outside the BMP is a base; a malformed byte breaks the run.
    {"utf8SupplementaryKanji", Encoding::Utf8, With(false, false, true),
     "\xF0\xA0\x80\x8B\xE3\x80\x8A\xE3\x81\x82\xE3\x80\x8B",
     "<ruby>\xF0\xA0\x80\x8B<rp>\xEF\xBC\x88</rp><rt>\xE3\x81\x82</rt><rp>\xEF\xBC\x89</rp></ruby>"},
    {"utf8MalformedBreaksRun", Encoding::Utf8, With(false, false, true),
     "\xE6\xBC\xA2\xFF\xE3\x80\x8A\xE3\x81\x82\xE3\x80\x8B",
     "\xE6\xBC\xA2\xFF\xE3\x80\x8A\xE3\x81\x82\xE3\x80\x8B"},
};

class RewritingBytes : public ::testing::TestWithParam<ByteRow> {};

TEST_P(RewritingBytes, OnlyWholeCharactersMatch) {
    const ByteRow& row = GetParam();
    // No idle sequences are removed here, so the exact place of each shift is checked.
    EXPECT_EQ(TextStage::Rewrite(row.text, row.options, row.encoding), row.expected);
    reference::Layout layout;
    layout.escape = row.options.escape;
    layout.links = row.options.links;
    layout.ruby = row.options.ruby;
    layout.encoding = row.encoding;
    // The reference supplies the expected text of the generated comparison, so it has to meet the
    // same hand-written rows.
    EXPECT_EQ(reference::Rewritten(row.text, layout), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RewritingBytes, ::testing::ValuesIn(kBytes),
                         [](const auto& row) { return std::string(row.param.name); });

// Line breaks are decided on the text as the source holds it: the tags the rewriting adds count
// for nothing, and with escape on neither do the text's "<" and ">"; "</p>" still does.
struct BreakRow {
    const char* name;
    ConversionOptions options;
    const char* text;
    const char* expected;
};

// In the first two rows "a>" stands before "<b". With escape on these are plain characters and
// both line ends get a "<br>"; with it off they look like tags and only the one after "<b" does.
// The ruby and link rows are the reverse: the output ends a line in "</ruby>" or starts one with
// "<a", yet the break is marked, because the source had no tag there.
const BreakRow kBreaks[] = {
    {"escapeMarksEveryBreak", With(true, false, false), "a>\r\n<b\r\nc\r\n",
     "<p>\r\na&gt;<br>\r\n&lt;b<br>\r\nc\r\n</p>\r\n"},
    {"withoutEscapeTagsSteer", With(false, true, true), "a>\r\n<b\r\nc\r\n",
     "<p>\r\na>\r\n<b<br>\r\nc\r\n</p>\r\n"},
    {"rubyAtLineEnd", With(false, false, true), "漢字《かんじ》\r\n次",
     "<p>\r\n<ruby>漢字<rp>（</rp><rt>かんじ</rt><rp>）</rp></ruby><br>\r\n次</p>\r\n"},
    {"linkAtLineStart", With(false, true, false), "x\r\nhttp://a.jp\r\n\r\ny",
     "<p>\r\nx<br>\r\n<a href=\"http://a.jp\">http://a.jp</a>\r\n</p>\r\n<p>\r\ny</p>\r\n"},
};

class RewritingBreaks : public ::testing::TestWithParam<BreakRow> {};

TEST_P(RewritingBreaks, FollowTheSourceText) {
    const BreakRow& row = GetParam();
    TextLayout layout;
    // The Shift_JIS rule would not do for UTF-8 text: the closing 》 of the ruby row ends in the
    // byte 8B, which lies in that rule's lead range, and the line would lose its break.
    layout.rule = BreakRule::EveryLineEnd;
    layout.encoding = Encoding::Utf8;
    EXPECT_EQ(testing::EngineBody(row.text, row.options, 4096, 1 << 20, 1, layout), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RewritingBreaks, ::testing::ValuesIn(kBreaks),
                         [](const auto& row) { return std::string(row.param.name); });

// A paragraph of ISO-2022-JP that ends in two-byte mode (no ESC ( B before its separator): the
// next is read from ASCII on, so the whole body is what the paragraphs give one call at a time.
TEST(RewritingParagraphs, EachIsoParagraphIsReadFromAscii) {
    // Were two-byte mode carried over the separator, "<a" would be read as the two halves of one
    // character and stay unescaped.
    const std::string source = "\x1B$B!T\r\n\r\n<a>";
    ConversionOptions options = With(true, false, true);
    TextLayout layout;
    layout.encoding = Encoding::Iso2022Jp;
    const std::string body = testing::EngineBody(source, options, 4096, 1 << 20, 1, layout);
    // The first paragraph keeps its bytes without an added ESC ( B, as nothing in it is rewritten;
    // the second is escaped as ASCII.
    EXPECT_EQ(body, "<p>\r\n\x1B$B!T\r\n</p>\r\n<p>\r\n&lt;a&gt;</p>\r\n");
    reference::Layout expected;
    expected.escape = expected.ruby = true;
    expected.encoding = Encoding::Iso2022Jp;
    // The reference must agree with the result just checked against the hand-written body.
    EXPECT_EQ(reference::Body(source, true, true, expected), body);
}

// Pieces of text in each encoding that the rules look at, mixed with stray bytes.
std::vector<std::string> PiecesOf(Encoding encoding) {
    const text::SystemTextEncoder encoder;
    std::vector<std::string> pieces;
    for (const char* typed : {"｜", "《", "》", "漢", "字", "々", "あ", "ア", "（", "。"})
        pieces.push_back(encoder.Encode(typed, encoding));
    for (const char* ascii : {"|", "h", "http://", "https://", "a", ".", ")", "(", "&", "<", ">", "'", "\r",
                              "\n", "\r\n", "\r\n\r\n", " ", "/", "%"})
        pieces.emplace_back(ascii);
    // Built from a count and a character: as a C string, a zero byte would give an empty piece.
    pieces.emplace_back(1, '\0');
    switch (encoding) {
        case Encoding::ShiftJis:
            // Joined at random, a lone lead byte can meet any other piece, so markup or a line end
            // may stand where its second byte is expected.
            for (const char* odd : {"\x81", "\x82\x68", "\x83|", "\xFC"}) pieces.emplace_back(odd);
            break;
        case Encoding::EucJp:
            for (const char* odd : {"\xA1", "\x8E\xB1", "\x8F\xB0\xA1", "\x8F"}) pieces.emplace_back(odd);
            break;
        case Encoding::Utf8:
            // A character cut short, a whole one of four bytes, a byte that UTF-8 does not use,
            // and a four-byte form that is too long for its value.
            for (const char* odd : {"\xE3\x80", "\xF0\xA0\x80\x8B", "\xFF", "\xF0\x84\x80\x8A"})
                pieces.emplace_back(odd);
            break;
        case Encoding::Iso2022Jp:
            // Shifts and two-byte characters are separate pieces, so a text can change mode
            // anywhere, also in the middle of a character, and "4A" is a character in one mode and
            // two letters in another.
            for (const char* odd : {"\x1B$B", "\x1B(B", "\x1B(J", "\x1B(I", "\x1B$(D", "\x1B$@", "\x1B", "!T",
                                    "!U", "!C", "4A", "$\x3C"})
                pieces.emplace_back(odd);
            break;
    }
    return pieces;
}

class RewritingComparison : public testing::EachScanPath {};

TEST_P(RewritingComparison, GeneratedTextsMatchTheLiteralRules) {
    for (const Encoding encoding : kEncodings) {
        SCOPED_TRACE(NameOf(encoding));
        const std::vector<std::string> pieces = PiecesOf(encoding);
        // The fixed seed, set anew for each encoding, repeats the same texts on each run with the
        // same standard library. The generator runs on through the layouts, so a round's text
        // depends on all the draws before it.
        std::mt19937 random(20261218);
        // Counts pieces, not bytes; 0 gives an empty source.
        std::uniform_int_distribution<std::size_t> length(0, 40);
        // Both bounds are included, hence the - 1; the list must not be empty.
        std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
        for (const testing::LayoutPair& layout : testing::AllLayouts()) {
            SCOPED_TRACE(layout.name);
            for (int round = 0; round < 300; ++round) {
                std::string source;
                for (std::size_t k = length(random); k > 0; --k) source += pieces[pick(random)];
                // Runs from 1 to 7, so at least one rewriting is on: round 4 gives 5, which is
                // escape and ruby without links.
                const int mask = 1 + round % 7;
                ConversionOptions options = With((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0);
                // 3, 5 and 7 share no factor, so 105 rounds in a row meet each pairing of these
                // two switches with each mask, and 300 rounds go through them more than twice.
                options.tagP = round % 3 != 0;
                options.tagBr = round % 5 != 0;
                // A copy, because the rewriting and the encoding change from round to round. The
                // reference takes the three switches from its layout, the engine from the options,
                // so both have to be set from the same values.
                reference::Layout expectedLayout = layout.reference;
                expectedLayout.escape = options.escape;
                expectedLayout.links = options.links;
                expectedLayout.ruby = options.ruby;
                expectedLayout.encoding = encoding;
                TextLayout engineLayout = layout.engine;
                engineLayout.encoding = encoding;
                const std::string expected =
                    reference::Body(source, options.tagP, options.tagBr, expectedLayout);
                // From single bytes to sizes that hold a whole source, which is at most 40 short
                // pieces. The first entry names its type, because the bare braces after it give
                // none to deduce.
                for (const auto& [block, chunk, piece] :
                     {std::tuple<std::size_t, std::int64_t, std::size_t>{1, 1, 1},
                      {5, 7, 1},
                      {64, 3, 2},
                      {4096, 1 << 20, 1 << 20}}) {
                    // Stops at the first difference, with the encoding and layout named by the
                    // traces; the source is printed with its unprintable bytes escaped.
                    ASSERT_EQ(testing::EngineBody(source, options, block, chunk, piece, engineLayout),
                              expected)
                        << "round " << round << " block " << block << " source "
                        << ::testing::PrintToString(source);
                }
            }
        }
    }
}

// Repeats the whole comparison for each scan path listed, all of which must give the same output.
INSTANTIATE_TEST_SUITE_P(Paths, RewritingComparison, ::testing::ValuesIn(testing::AllScanPaths()),
                         testing::ScanPathRowName());

}  // namespace
}  // namespace kovrin
