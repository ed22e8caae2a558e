/*
 * Converts text between UTF-16 and UTF-8, and carries paths to and from UTF-16 by way of UTF-8.
 * Each direction has a decoder that takes one code point at a time and moves the caller's index
 * past it, so the conversion loops have no increment of their own. Malformed input is not refused:
 * it comes out as U+FFFD, so a round trip need not give back the same text.
 */
#include "form/Text.h"

#include <cstddef>
#include <cstdint>

#include "engine/Paths.h"

namespace kovrin::form {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at `i`, moving `i` past it.
char32_t NextOfUtf16(std::u16string_view text, std::size_t& i) {
    const char16_t c = text[i++];
    // A high surrogate without its partner consumes one unit only, so the unit after it is still
    // read on its own.
    if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i])) {
        const char16_t low = text[i++];
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) return kReplacement;
    return c;
}

std::size_t Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The code point of the well-formed UTF-8 sequence at `i`, moving `i` past it; a byte that
// begins no well-formed sequence is taken alone, as U+FFFD.
char32_t NextOfUtf8(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t value = 0;
    // Bounds of the second byte, narrowed below for four leads: E0 and F0 would otherwise admit
    // overlong forms, ED surrogates, and F4 values above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    // The length test must precede byte(i + 1), which could otherwise lie past the end.
    if (length == 0 || text.size() - i < length || byte(i + 1) < low || byte(i + 1) > high) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k > 1 && (byte(i + k) < 0x80 || byte(i + k) > 0xBF)) {
            // Only the lead is skipped: E3 81 41 yields U+FFFD, U+FFFD, "A", so the "A" is not
            // swallowed.
            ++i;
            return kReplacement;
        }
        value = (value << 6) | (byte(i + k) & 0x3Fu);
    }
    i += length;
    return value;
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view text) {
    // Measured first, so the text is made at its size in one allocation.
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size();) length += Utf8Length(NextOfUtf16(text, i));
    std::string utf8(length, '\0');
    std::size_t at = 0;
    // Writes unchecked; both passes use the same decoder and Utf8Length, so the measured size fits
    // exactly.
    const auto put = [&](char32_t bits) { utf8[at++] = static_cast<char>(bits); };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextOfUtf16(text, i);
        switch (Utf8Length(c)) {
        case 1:
            put(c);
            break;
        case 2:
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
            break;
        case 3:
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
            break;
        default:
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
            break;
        }
    }
    return utf8;
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string utf16;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    utf16.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextOfUtf8(text, i);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, split into 0x3D and 0x200: D83D DE00.
            utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            utf16.push_back(static_cast<char16_t>(c));
        }
    }
    return utf16;
}

std::filesystem::path PathFromText(std::u16string_view text) {
    return PathFromUtf8(Utf8FromUtf16(text));
}

std::u16string TextFromPath(const std::filesystem::path& path) {
    return Utf16FromUtf8(Utf8FromPath(path));
}

}  // namespace kovrin::form
