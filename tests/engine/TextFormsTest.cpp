// One text in every form a user's file may have (Shift_JIS, EUC-JP, ISO-2022-JP, UTF-8 with and
// without a byte order mark, UTF-16 in either order; CR LF, LF or CR line ends), converted by the
// real run with the encoding labelled as the user would and found by the run itself: each page
// is the literal reference's, declares what it should, has the same line breaks marked and
// keeps the text's own line end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "engine/ConversionRun.h"
#include "platform/TextEncoding.h"
#include "platform/Unicode.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

using kovrin::testing::PrintTo;

// Lines that end in characters whose last byte is in the Shift_JIS lead range in UTF-8 (。 E3 80
// 82, る E3 82 8B, た E3 81 9F) or in EUC-JP (る A4 EB), which the Shift_JIS rule would take the
// line break from; a tag line; a paragraph separator; no line end at the end.
const std::string kText =
    "吾輩は猫である。\n名前はまだ無い。\n\n"
    "どこで生れたかとんと見当がつかぬ。\n何でも薄暗いじめじめした所で泣いていた事だけは記憶している\n"
    "吾輩はここで始めて人間というものを見た\n<hr>"
    "\nしかもあとで聞くとそれは書生という人間中で一番悪い種族であったそうだ";

enum class Form { ShiftJis, EucJp, Iso2022Jp, Utf8, Utf8WithMark, Utf16Le, Utf16Be };

struct FormRow {
    const char* name;
    Form form;
    std::int32_t label;  // the encoding a user selects for it (UTF-16: whatever was selected)
    const char* found;   // what the page declares when the run finds the encoding
};

const FormRow kForms[] = {
    {"ShiftJis", Form::ShiftJis, 1, "shift_jis"},     {"EucJp", Form::EucJp, 2, "euc-jp"},
    {"Iso2022Jp", Form::Iso2022Jp, 0, "iso-2022-jp"}, {"Utf8", Form::Utf8, 3, "utf-8"},
    {"Utf8WithMark", Form::Utf8WithMark, 3, "utf-8"}, {"Utf16Le", Form::Utf16Le, 1, "utf-8"},
    {"Utf16Be", Form::Utf16Be, 0, "utf-8"},
};

struct LineEndRow {
    const char* name;
    std::string bytes;
};

const LineEndRow kLineEnds[] = {{"CrLf", "\r\n"}, {"Lf", "\n"}, {"Cr", "\r"}};

struct OptionRow {
    const char* name;
    bool found;  // the encoding found by the run, else the label
    bool tagP;
    bool tagBr;
    bool frame;
    int breaks;  // "<br>" marks in the page
};

const OptionRow kOptionSets[] = {
    {"Labelled", false, true, true, true, 3},
    {"Found", true, true, true, true, 3},
    {"FoundWithoutP", true, false, true, true, 4},
    {"LabelledWithoutBrOrFrame", false, true, false, false, 0},
};

std::string Utf16Bytes(const std::string& utf8, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text::Utf16FromUtf8OrReplace(utf8)) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string InForm(const std::string& utf8, Form form) {
    const text::SystemTextEncoder encoder;
    switch (form) {
        case Form::ShiftJis:
            return encoder.Encode(utf8, Encoding::ShiftJis);
        case Form::EucJp:
            return encoder.Encode(utf8, Encoding::EucJp);
        case Form::Iso2022Jp:
            return encoder.Encode(utf8, Encoding::Iso2022Jp);
        case Form::Utf8:
            return utf8;
        case Form::Utf8WithMark:
            return "\xEF\xBB\xBF" + utf8;
        case Form::Utf16Le:
            return Utf16Bytes(utf8, false);
        case Form::Utf16Be:
            return Utf16Bytes(utf8, true);
    }
    return {};
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

class TextForms : public ::testing::TestWithParam<std::tuple<FormRow, LineEndRow, OptionRow>> {};

TEST_P(TextForms, PageIsTheReferencesWithTheSameBreaksInTheTextsOwnLineEnd) {
    const auto& [form, lineEnd, set] = GetParam();
    std::string utf8;
    for (const char c : kText) {
        if (c == '\n') {
            utf8 += lineEnd.bytes;
        } else {
            utf8 += c;
        }
    }
    const std::string source = InForm(utf8, form.form);
    ASSERT_FALSE(source.empty());

    ConversionOptions options;
    options.tagP = set.tagP;
    options.tagBr = set.tagBr;
    options.tagHeader = set.frame;
    options.charCodeIndex = set.found ? 3 : form.label;
    options.charCodeFromSource = set.found;
    testing::MemoryFiles files;
    files.files["in.txt"] = source;
    testing::ScriptedMessages boxes;
    ASSERT_EQ(RunConversion("in.txt", "in.html", options, boxes, files, testing::BytesAsTyped()),
              RunEnd::Succeeded);
    const std::string page = files.files["in.html"];

    EXPECT_EQ(page, reference::Document(source, options));
    EXPECT_EQ(Count(page, "<br>"), static_cast<std::size_t>(set.breaks));
    const bool utf16 = form.form == Form::Utf16Le || form.form == Form::Utf16Be;
    const char* const names[] = {"iso-2022-jp", "shift_jis", "euc-jp", "utf-8"};
    const std::string declared = set.found || utf16 ? form.found : names[form.label];
    if (set.frame) {
        EXPECT_NE(page.find("charset=" + declared + "\""), std::string::npos) << page;
    } else {
        EXPECT_EQ(page.find("<meta"), std::string::npos);
    }
    // The page's line ends are the text's, and nothing else.
    if (lineEnd.bytes == "\r\n") {
        EXPECT_EQ(Count(page, "\r"), Count(page, "\r\n"));
        EXPECT_EQ(Count(page, "\n"), Count(page, "\r\n"));
    } else {
        EXPECT_EQ(Count(page, lineEnd.bytes == "\n" ? "\r" : "\n"), 0u);
    }
    EXPECT_EQ(page.find("\xEF\xBB\xBF"), std::string::npos) << "the byte order mark was copied";
}

std::string TextFormName(const ::testing::TestParamInfo<std::tuple<FormRow, LineEndRow, OptionRow>>& row) {
    const auto& [form, lineEnd, set] = row.param;
    return std::string(form.name) + lineEnd.name + set.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, TextForms,
                         ::testing::Combine(::testing::ValuesIn(kForms), ::testing::ValuesIn(kLineEnds),
                                            ::testing::ValuesIn(kOptionSets)),
                         TextFormName);

}  // namespace
}  // namespace kovrin
