#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The window's texts are UTF-16, as both window toolkits hold them; the engine takes UTF-8 and
// paths. These convert between them.
namespace kovrin::form {

// A character that cannot be converted (a lone surrogate, a byte that begins no UTF-8 sequence)
// becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view text);

std::filesystem::path PathFromText(std::u16string_view text);
std::u16string TextFromPath(const std::filesystem::path& path);

}  // namespace kovrin::form
