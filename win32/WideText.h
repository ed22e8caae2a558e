#pragma once

#include <string>
#include <string_view>

// The window model holds UTF-16 text as char16_t; the wide Windows API takes the same code units
// as wchar_t.
namespace kovrin::win32 {

inline std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

inline std::u16string ModelText(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// UTF-8 (the engine's messages, an exception's what()) as wide text; a byte that begins no
// well-formed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

}  // namespace kovrin::win32
