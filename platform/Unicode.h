#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Conversions between UTF-8 (the engine's and the command line's texts), UTF-16 (the windows'
// texts, the wide API of Windows) and paths, the same on every system. Each name says what becomes
// of what cannot be converted (a lone surrogate, a byte that begins no well-formed UTF-8
// sequence): ...OrReplace puts U+FFFD in its place, ...OrRefuse gives nothing at all. A name must
// never turn into another name, so a path is only ever made ...OrRefuse from typed text.
namespace kovrin::text {

std::string Utf8FromUtf16OrReplace(std::u16string_view utf16);
std::optional<std::string> Utf8FromUtf16OrRefuse(std::u16string_view utf16);

// The UTF-8 of UTF-16 bytes in the byte order given (big-endian or little-endian), for a text
// that comes in pieces, each lone surrogate as U+FFFD. Sets `used` to the bytes converted: a piece
// that is not the `last` leaves a code unit cut off at its end, or a high surrogate there, to
// begin the next piece; in the last piece a cut-off code unit becomes U+FFFD too.
std::string Utf8FromUtf16BytesOrReplace(std::string_view bytes, bool bigEndian, bool last, std::size_t& used);

// Each byte that begins no well-formed sequence becomes one U+FFFD.
std::u16string Utf16FromUtf8OrReplace(std::string_view utf8);

// True when `utf16` holds no lone surrogate, so every conversion of it is exact.
bool IsWellFormedUtf16(std::u16string_view utf16);

// A path from the text of an edit box: on Windows its UTF-16 as it is, elsewhere its UTF-8 as
// the path's bytes. Nothing for a lone surrogate, which names no file in Unicode.
std::optional<std::filesystem::path> PathFromUtf16OrRefuse(std::u16string_view utf16);

// A path as an edit box shows it: on Windows its UTF-16 (a lone surrogate as U+FFFD), elsewhere
// its bytes read as UTF-8.
std::u16string Utf16FromPathOrReplace(const std::filesystem::path& path);

// A path from UTF-8 and back, as the command line and the messages take them: on Linux the
// path's bytes unchanged both ways; on Windows converted to and from UTF-16.
std::filesystem::path PathFromUtf8OrReplace(std::string_view utf8);
std::string Utf8FromPathOrReplace(const std::filesystem::path& path);

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when none starts
// there (overlong forms, encoded surrogates and code points past U+10FFFF are not well-formed).
std::size_t Utf8SequenceLength(std::string_view text);

// The code point of a well-formed sequence.
char32_t CodePointOfUtf8(std::string_view sequence);

// Appends the HTML numeric character reference of `codePoint` in upper-case hex ("&#x1F600;").
void AppendCharacterReference(std::string& out, char32_t codePoint);

}  // namespace kovrin::text
