#include "platform/TextEncoding.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/Unicode.h"

namespace kovrin::text {
namespace {

constexpr UINT kCodePage = 932;

// Where Windows' table for code page 932 and the one of the Linux build (glibc's CP932) part,
// the Linux one decides, so that both programs write the same bytes for the same text.
struct Extra {
    char32_t codePoint;
    const char* bytes;  // empty: no bytes, the character becomes a reference
};
constexpr std::array<Extra, 14> kExtras = {{
    {0x0080, ""},          // Windows passes a C1 control through as the byte 0x80
    {0x00A2, "\x81\x91"},  // the JIS forms of cent, pound, yen, not, em dash, double bar,
    {0x00A3, "\x81\x92"},  // overline, minus and wave dash, as Linux input methods type them
    {0x00A5, "\x5C"},
    {0x00AC, "\x81\xCA"},
    {0x2014, "\x81\x5C"},
    {0x2016, "\x81\x61"},
    {0x203E, "\x7E"},
    {0x2212, "\x81\x7C"},
    {0x301C, "\x81\x60"},
    {0xF8F0, ""},  // private-use characters Windows puts on single bytes
    {0xF8F1, ""},
    {0xF8F2, ""},
    {0xF8F3, ""},
}};

// Appends the code page 932 bytes of one character, or its reference where the code page has none.
void AppendCharacter(std::string& out, char32_t codePoint) {
    const auto extra = std::lower_bound(kExtras.begin(), kExtras.end(), codePoint,
                                        [](const Extra& e, char32_t c) { return e.codePoint < c; });
    if (extra != kExtras.end() && extra->codePoint == codePoint) {
        if (*extra->bytes == '\0') {
            AppendCharacterReference(out, codePoint);
        } else {
            out += extra->bytes;
        }
        return;
    }
    wchar_t wide[2];
    int wideLength = 1;
    if (codePoint < 0x10000) {
        wide[0] = static_cast<wchar_t>(codePoint);
    } else {
        const char32_t offset = codePoint - 0x10000;
        wide[0] = static_cast<wchar_t>(0xD800 + (offset >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
        wideLength = 2;
    }
    char bytes[8];
    BOOL usedDefault = FALSE;
    // No best fit: a character the code page lacks must not turn into a look-alike.
    const int length = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, wideLength, bytes,
                                             sizeof bytes, nullptr, &usedDefault);
    if (length <= 0 && ::GetLastError() == ERROR_INVALID_PARAMETER && !::IsValidCodePage(kCodePage))
        throw std::runtime_error("the code page 932 converter of the system is missing");
    if (length <= 0 || usedDefault) {
        AppendCharacterReference(out, codePoint);
    } else {
        out.append(bytes, static_cast<std::size_t>(length));
    }
}

}  // namespace

std::string Cp932FromUtf8OrReference(std::string_view text) {
    std::string out;
    out.reserve(text.size());  // code page 932 never takes more bytes for a character than UTF-8
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = Utf8SequenceLength(text.substr(pos));
        if (length <= 1) {
            // ASCII is the same in code page 932; a byte outside well-formed UTF-8 passes as it is.
            out.push_back(text[pos++]);
            continue;
        }
        AppendCharacter(out, CodePointOfUtf8(text.substr(pos, length)));
        pos += length;
    }
    return out;
}

}  // namespace kovrin::text
