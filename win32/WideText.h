#pragma once

#include <string>
#include <string_view>

#include "platform/Unicode.h"

// The window model holds UTF-16 text as char16_t; the wide Windows API takes the same code units
// as wchar_t. These copy them, converting nothing.
namespace kovrin::win32 {

inline std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

inline std::u16string ModelText(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// UTF-8 (the model's boxes, an exception's what()) as wide text; a byte that begins no
// well-formed sequence becomes U+FFFD.
inline std::wstring WideFromUtf8OrReplace(std::string_view utf8) {
    return Wide(text::Utf16FromUtf8OrReplace(utf8));
}

}  // namespace kovrin::win32
