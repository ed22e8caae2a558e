// One text in every form a file may have (Shift_JIS, EUC-JP, ISO-2022-JP, UTF-8 with and without a
// byte order mark, UTF-16 in either order; CR LF, LF or CR line ends), with a Japanese title and
// style sheet, written by the run with the encoding labelled and with the encoding found, then
// read by headless Chromium: what the browser makes of the title, the link and the text is what
// was typed, and the body is the same document in every case.
#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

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

// `utf8` in the encoding glibc knows as `name`.
std::string Converted(const std::string& utf8, const char* name) {
    const iconv_t cd = ::iconv_open(name, "UTF-8");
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

}  // namespace
}  // namespace kovrin
