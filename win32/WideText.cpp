/*
 * Turns UTF-8 into wide text, decoding to char16_t before widening each unit.
 */
#include "win32/WideText.h"

#include "form/Text.h"

namespace kovrin::win32 {

std::wstring WideFromUtf8(std::string_view utf8) {
    return Wide(form::Utf16FromUtf8(utf8));
}

}  // namespace kovrin::win32
