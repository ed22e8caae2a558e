// A page in each encoding it can declare, written by the run from a source in that encoding with
// a Japanese title and style sheet, then read by headless Chromium: what the browser makes of the
// title, the link and the text is what was typed.
#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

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

struct PageRow {
    const char* name;
    std::int32_t charCodeIndex;  // the encoding the window's radio group selects
    const char* sourceEncoding;  // glibc's name for the source's encoding
};

class Browser : public ::testing::TestWithParam<PageRow> {};

TEST_P(Browser, ReadsTitleLinkAndTextAsTyped) {
    const PageRow& row = GetParam();
    const testing::TempFolder folder;
    const std::string text = kFirstLine + "\r\n" + kSecondLine + "\r\n\r\n" + kSecondParagraph;
    const std::string source = Converted(text, row.sourceEncoding);
    ASSERT_FALSE(source.empty());
    const fs::path sourcePath = folder.Write("猫.txt", source);
    const fs::path page = folder / "猫.html";

    ConversionOptions options;
    options.titleText = kTitle;
    options.cssHref = kHref;
    options.charCodeIndex = row.charCodeIndex;
    testing::ScriptedMessages messages;
    const auto files = platform::MakeFileService();
    ASSERT_EQ(RunConversion(sourcePath, page, options, messages, *files, text::SystemTextEncoder()),
              RunEnd::Succeeded);

    const std::string dom = DomOf(page, folder / "profile");
    ASSERT_NE(dom.find("</html>"), std::string::npos)
        << "the browser gave no document: is chromium installed?";
    EXPECT_NE(dom.find("<title>" + kTitle + "</title>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("href=\"" + kHref + "\""), std::string::npos) << dom;
    EXPECT_NE(dom.find(kFirstLine + "<br>"), std::string::npos) << dom;
    EXPECT_NE(dom.find(kSecondLine), std::string::npos) << dom;
    EXPECT_NE(dom.find(kSecondParagraph), std::string::npos) << dom;
}

INSTANTIATE_TEST_SUITE_P(Encodings, Browser,
                         ::testing::Values(PageRow{"ShiftJis", 1, "CP932"}, PageRow{"EucJp", 2, "EUC-JP"},
                                           PageRow{"Iso2022Jp", 0, "ISO-2022-JP"}),
                         testing::RowName());

}  // namespace
}  // namespace kovrin
