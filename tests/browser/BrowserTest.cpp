// One text in every form a file may have (Shift_JIS, EUC-JP, ISO-2022-JP, UTF-8 with and without a
// byte order mark, UTF-16 in either order; CR LF, LF or CR line ends), with a Japanese title and
// style sheet, written by the run with the encoding labelled and with the encoding found, then
// read by headless Chromium: what the browser makes of the title, the link and the text is what
// was typed, and the body is the same document in every case.
#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ConversionRun.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"

namespace kovrin {
namespace {

namespace fs = std::filesystem;
using testing::PrintTo;

const std::string kTitle = "猫の記録 ﾈｺ 第2版";
const std::string kHref = "スタイル.css";
const std::string kFirstLine = "吾輩は猫である。";
const std::string kSecondLine = "名前はまだ無い。";
const std::string kSecondParagraph = "どこで生れたかとんと見当がつかぬ。";
// Lines whose last byte is in the Shift_JIS lead range in EUC-JP (る A4 EB) and in UTF-8 (た E3 81 9F).
const std::string kThirdLine = "何でも薄暗いじめじめした所で泣いていた事だけは記憶している";
const std::string kFourthLine = "吾輩はここで始めて人間というものを見た";

// The body as the browser holds it, whatever the file's encoding and line end: the parser reads
// every line end as LF.
const std::string kBody = "<body bgcolor=\"#FFFFFF\">\n<p>\n" + kFirstLine + "<br>\n" + kSecondLine +
                          "\n</p>\n<p>\n" + kSecondParagraph + "<br>\n" + kThirdLine + "<br>\n" +
                          kFourthLine + "</p>\n\n</body>";

// `utf8` (or text in `from`) in the encoding glibc knows as `name`.
std::string Converted(const std::string& utf8, const char* name, const char* from = "UTF-8") {
    const iconv_t cd = ::iconv_open(name, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const bool ok = ::iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
                    ::iconv(cd, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    out.resize(ok ? out.size() - outLeft : 0);
    return out;
}

// The document as the browser holds it after loading `page`, serialised in UTF-8.
std::string DomOf(const fs::path& page, const fs::path& profile) {
    const std::string command =
        "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync --user-data-dir='" +
        profile.string() + "' --dump-dom 'file://" + page.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return {};
    std::string dom;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        dom.append(buffer.data(), got);
    return dom;
}

struct FormRow {
    const char* name;
    const char* sourceEncoding;  // glibc's name for the source's encoding
    std::string mark;            // the byte order mark the file begins with
    std::int32_t charCodeIndex;  // the encoding labelled (for UTF-16: whatever is selected)
};

struct LineEndRow {
    const char* name;
    std::string bytes;
};

class Browser : public ::testing::TestWithParam<std::tuple<FormRow, LineEndRow, bool>> {};

TEST_P(Browser, ReadsTitleLinkAndTextAsTypedAndTheSameBody) {
    const auto& [form, lineEnd, found] = GetParam();
    const testing::TempFolder folder;
    const std::string& le = lineEnd.bytes;
    const std::string text =
        kFirstLine + le + kSecondLine + le + le + kSecondParagraph + le + kThirdLine + le + kFourthLine;
    const std::string converted = Converted(text, form.sourceEncoding);
    ASSERT_FALSE(converted.empty());
    const std::string source = form.mark + converted;
    const fs::path sourcePath = folder.Write("猫.txt", source);
    const fs::path page = folder / "猫.html";

    ConversionOptions options;
    options.titleText = kTitle;
    options.cssHref = kHref;
    options.charCodeIndex = found ? 3 : form.charCodeIndex;
    options.charCodeFromSource = found;
    testing::ScriptedMessages messages;
    const auto files = platform::MakeFileService();
    ASSERT_EQ(RunConversion(sourcePath, page, options, messages, *files, text::SystemTextEncoder()),
              RunEnd::Succeeded);

    const std::string dom = DomOf(page, folder / "profile");
    ASSERT_NE(dom.find("</html>"), std::string::npos)
        << "the browser gave no document: is chromium installed?";
    EXPECT_NE(dom.find("<title>" + kTitle + "</title>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("href=\"" + kHref + "\""), std::string::npos) << dom;
    const auto body = dom.find("<body");
    EXPECT_EQ(dom.substr(body, dom.find("</body>") + 7 - body), kBody) << dom;
}

const FormRow kForms[] = {
    {"ShiftJis", "CP932", "", 1},
    {"EucJp", "EUC-JP", "", 2},
    {"Iso2022Jp", "ISO-2022-JP", "", 0},
    {"Utf8", "UTF-8", "", 3},
    {"Utf8WithMark", "UTF-8", "\xEF\xBB\xBF", 3},
    {"Utf16Le", "UTF-16LE", "\xFF\xFE", 1},
    {"Utf16Be", "UTF-16BE", "\xFE\xFF", 0},
};

const LineEndRow kLineEnds[] = {{"CrLf", "\r\n"}, {"Lf", "\n"}, {"Cr", "\r"}};

std::string FormName(const ::testing::TestParamInfo<std::tuple<FormRow, LineEndRow, bool>>& row) {
    const auto& [form, lineEnd, found] = row.param;
    return std::string(form.name) + lineEnd.name + (found ? "Found" : "Labelled");
}

INSTANTIATE_TEST_SUITE_P(Forms, Browser,
                         ::testing::Combine(::testing::ValuesIn(kForms), ::testing::ValuesIn(kLineEnds),
                                            ::testing::Bool()),
                         FormName);

// The text's rewriting, read by the browser in every form: each ruby of a real text of the
// benchmark's (ruby marks with and without the bar) is a ruby element with its reading in rt,
// and a memo's "<重要>" is text while its addresses are links with the right href.
struct Ruby {
    std::string base;
    std::string reading;
    bool operator==(const Ruby&) const = default;
};

std::vector<Ruby> RubiesIn(const std::string& dom) {
    std::vector<Ruby> rubies;
    const std::string open = "<ruby>";
    const std::string middle = "<rp>（</rp><rt>";
    const std::string close = "</rt><rp>）</rp></ruby>";
    for (std::size_t at = dom.find(open); at != std::string::npos; at = dom.find(open, at + 1)) {
        const std::size_t base = at + open.size();
        const std::size_t reading = dom.find(middle, base);
        const std::size_t end = dom.find(close, base);
        if (reading == std::string::npos || end == std::string::npos || reading > end) return {};
        rubies.push_back({dom.substr(base, reading - base),
                          dom.substr(reading + middle.size(), end - reading - middle.size())});
    }
    return rubies;
}

class RewrittenText : public ::testing::TestWithParam<FormRow> {
protected:
    // The page the run writes of `utf8` in the row's form with escape, links and ruby on.
    std::string Dom(const std::string& utf8, const std::string& name) {
        const FormRow& form = GetParam();
        const std::string converted = Converted(utf8, form.sourceEncoding);
        EXPECT_FALSE(converted.empty());
        const fs::path sourcePath = folder_.Write(name + ".txt", form.mark + converted);
        const fs::path page = folder_ / (name + ".html");
        ConversionOptions options;
        options.charCodeIndex = form.charCodeIndex;
        options.escape = options.links = options.ruby = true;
        testing::ScriptedMessages messages;
        const auto files = platform::MakeFileService();
        EXPECT_EQ(RunConversion(sourcePath, page, options, messages, *files, text::SystemTextEncoder()),
                  RunEnd::Succeeded);
        return DomOf(page, folder_ / "profile");
    }

private:
    testing::TempFolder folder_;
};

TEST_P(RewrittenText, RubyOfARealTextIsRubyWithItsReading) {
    std::ifstream file(fs::path(KOVRIN_BENCH_DATA) / "sjis_akutagawa_rashomon.txt", std::ios::binary);
    const std::string sjis((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string utf8 = Converted(sjis, "UTF-8", "CP932");
    ASSERT_FALSE(utf8.empty());
    const std::string dom = Dom(utf8, "rashomon");
    const std::vector<Ruby> rubies = RubiesIn(dom);
    // Every 《 of the text stands for a reading but four: the note on notation "《》：ルビ", and three
    // after a note on a character the encoding lacks ("※［＃…、第3水準1-88-81］《まぶた》"), where no
    // kanji stands right before it.
    EXPECT_EQ(rubies.size(), 128u) << dom.substr(0, 4000);
    for (const Ruby& expected :
         {Ruby{"下人", "げにん"}, Ruby{"羅生門", "らしょうもん"}, Ruby{"丹塗", "にぬり"},
          Ruby{"蟋蟀", "きりぎりす"}, Ruby{"朱雀大路", "すざくおおじ"}})
        EXPECT_NE(std::find(rubies.begin(), rubies.end(), expected), rubies.end()) << expected.base;
    for (const Ruby& ruby : rubies) EXPECT_FALSE(ruby.base.empty() || ruby.reading.empty());
    std::size_t left = 0;
    for (std::size_t at = dom.find("《"); at != std::string::npos; at = dom.find("《", at + 1)) ++left;
    EXPECT_EQ(left, 4u);
}

TEST_P(RewrittenText, TagLikeTextShowsAndAddressesAreLinks) {
    const std::string memo =
        "注意<重要>：a&b は https://example.com/a?b=1&c=2 を見る。\r\n"
        "資料(http://example.org/x_(y))、<b>太字</b>\r\n";
    const std::string dom = Dom(memo, "memo");
    const auto body = dom.find("<body");
    ASSERT_NE(body, std::string::npos) << dom;
    const std::string shown = dom.substr(body);
    EXPECT_NE(shown.find("注意&lt;重要&gt;：a&amp;b は "), std::string::npos) << shown;
    EXPECT_NE(
        shown.find(
            "<a href=\"https://example.com/a?b=1&amp;c=2\">https://example.com/a?b=1&amp;c=2</a> を見る。"),
        std::string::npos)
        << shown;
    EXPECT_NE(
        shown.find("資料(<a href=\"http://example.org/x_(y)\">http://example.org/x_(y)</a>)、&lt;b&gt;太字"),
        std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("<重要>"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("<b>"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Forms, RewrittenText, ::testing::ValuesIn(kForms),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kovrin
