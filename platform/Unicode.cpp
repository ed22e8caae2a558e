/*
 * Converts text between UTF-8, UTF-16 and path strings, going through one code point at a time
 * where the encoding changes. Two small decoders step an index through the input, put U+FFFD for
 * what is malformed and, for UTF-16, raise a flag. The replacing conversions ignore that flag,
 * while the refusing ones test the text first and return nothing. Paths are copied unit by unit
 * when their native string already has the wanted encoding. Nothing is kept between calls, so text
 * that comes in pieces depends on the caller honouring the reported byte count.
 */
#include "platform/Unicode.h"

#include <cstdint>
#include <cstdio>

namespace kovrin::text {

namespace {

// Fits one UTF-16 unit and takes three UTF-8 bytes, EF BF BD.
constexpr char32_t kReplacement = 0xFFFD;

// A path's native string: UTF-16 in wchar_t on Windows, bytes in char elsewhere.
using NativeString = std::filesystem::path::string_type;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The code point at `i`, moving `i` past it; a lone surrogate as U+FFFD, and `lone` set.
char32_t NextOfUtf16(std::u16string_view text, std::size_t& i, bool& lone) {
    const char16_t c = text[i++];
    // A high surrogate that ends the text, or has no low one after it, falls through to the lone
    // case and uses up one unit, so the unit after it is still read by itself.
    if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i])) {
        const char16_t low = text[i++];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
        // Set but never cleared here, so the caller starts it at false and can read it after a
        // whole run.
        lone = true;
        return kReplacement;
    }
    return c;
}

// The code point of the well-formed UTF-8 sequence at `i`, moving `i` past it; a byte that
// begins no well-formed sequence is taken alone, as U+FFFD.
char32_t NextOfUtf8(std::string_view text, std::size_t& i) {
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) {
        // Moving a single byte keeps the callers' loops advancing and lets a good sequence right
        // after a bad byte still be found.
        ++i;
        return kReplacement;
    }
    const char32_t c = CodePointOfUtf8(text.substr(i, length));
    i += length;
    return c;
}

std::size_t Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The UTF-8 of `text`; `lone` tells whether a lone surrogate was replaced.
std::string Utf8FromUtf16(std::u16string_view text, bool& lone) {
    // Measured first, so the text is made at its size in one allocation.
    std::size_t length = 0;
    // The writing pass below stores by index without a bounds check, so both passes must decode
    // alike and Utf8Length must agree with the bytes each case writes.
    for (std::size_t i = 0; i < text.size();) length += Utf8Length(NextOfUtf16(text, i, lone));
    std::string utf8(length, '\0');
    std::size_t at = 0;
    const auto put = [&](char32_t bits) { utf8[at++] = static_cast<char>(bits); };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextOfUtf16(text, i, lone);
        switch (Utf8Length(c)) {
            case 1:
                put(c);
                break;
            case 2:
                put(0xC0 | (c >> 6));
                put(0x80 | (c & 0x3F));
                break;
            case 3:
                // U+3042 becomes E3 81 82: its top 4 bits, then 6, then 6.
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

// A path's native string from and to the texts. Templates, so that only the branch of this
// system's code unit is compiled: UTF-16 in wchar_t on Windows, bytes in char elsewhere.
template <class Native>
constexpr bool kUtf16 = sizeof(typename Native::value_type) == sizeof(char16_t);

template <class Native>
Native NativeFromUtf16(std::u16string_view utf16) {
    // The branch not taken is discarded at compile time; it would not compile for the other
    // system's string type.
    if constexpr (kUtf16<Native>) {
        return Native(utf16.begin(), utf16.end());
    } else {
        return Utf8FromUtf16OrReplace(utf16);
    }
}

template <class Native>
Native NativeFromUtf8(std::string_view utf8) {
    if constexpr (kUtf16<Native>) {
        const std::u16string utf16 = Utf16FromUtf8OrReplace(utf8);
        return Native(utf16.begin(), utf16.end());
    } else {
        return Native(utf8);
    }
}

template <class Native>
std::u16string Utf16FromNative(const Native& native) {
    if constexpr (kUtf16<Native>) {
        return std::u16string(native.begin(), native.end());
    } else {
        return Utf16FromUtf8OrReplace(std::string_view(native.data(), native.size()));
    }
}

template <class Native>
std::string Utf8FromNative(const Native& native) {
    if constexpr (kUtf16<Native>) {
        return Utf8FromUtf16OrReplace(std::u16string(native.begin(), native.end()));
    } else {
        return std::string(native.data(), native.size());
    }
}

}  // namespace

std::string Utf8FromUtf16OrReplace(std::u16string_view utf16) {
    bool lone = false;
    return Utf8FromUtf16(utf16, lone);
}

std::optional<std::string> Utf8FromUtf16OrRefuse(std::u16string_view utf16) {
    // Tested before converting, so the flag below stays false and no U+FFFD stands for a lone
    // surrogate.
    if (!IsWellFormedUtf16(utf16)) return std::nullopt;
    bool lone = false;
    return Utf8FromUtf16(utf16, lone);
}

std::string Utf8FromUtf16BytesOrReplace(std::string_view bytes, bool bigEndian, bool last,
                                        std::size_t& used) {
    // Rounds down, so an odd last byte is left out here and dealt with at the end.
    std::u16string utf16(bytes.size() / 2, u'\0');
    const auto byte = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    };
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t first = byte(2 * i);
        const char16_t second = byte(2 * i + 1);
        // Bytes 30 42 make 0x3042 in big-endian order and 0x4230 in little-endian.
        utf16[i] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    // The other half of the pair may open the next piece; converted now, each half would become
    // its own U+FFFD.
    if (!last && !utf16.empty() && IsHighSurrogate(utf16.back())) utf16.pop_back();
    // Little-endian 41 00 3D D8 00, not last, converts only "A" and sets 2, so the caller must
    // offer the other three bytes again with more behind them. As the last piece it sets 5 and
    // gives "A" and two U+FFFD.
    used = last ? bytes.size() : 2 * utf16.size();
    std::string utf8 = Utf8FromUtf16OrReplace(utf16);
    if (last && bytes.size() % 2 != 0) utf8 += "\xEF\xBF\xBD";  // U+FFFD for the cut-off unit
    return utf8;
}

std::u16string Utf16FromUtf8OrReplace(std::string_view utf8) {
    std::u16string utf16;
    // Enough for any input, as no sequence or stray byte yields more UTF-16 units than it has
    // bytes.
    utf16.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextOfUtf8(utf8, i);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600, which splits into 0x3D and 0x200 and gives D83D
            // DE00.
            utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            utf16.push_back(static_cast<char16_t>(c));
        }
    }
    return utf16;
}

bool IsWellFormedUtf16(std::u16string_view utf16) {
    bool lone = false;
    for (std::size_t i = 0; i < utf16.size() && !lone;) NextOfUtf16(utf16, i, lone);
    return !lone;
}

std::optional<std::filesystem::path> PathFromUtf16OrRefuse(std::u16string_view utf16) {
    // Must come before the conversion, which on a system with byte paths would replace a lone
    // surrogate and so name another file.
    if (!IsWellFormedUtf16(utf16)) return std::nullopt;
    return std::filesystem::path(NativeFromUtf16<NativeString>(utf16));
}

std::u16string Utf16FromPathOrReplace(const std::filesystem::path& path) {
    return Utf16FromNative(path.native());
}

std::filesystem::path PathFromUtf8OrReplace(std::string_view utf8) {
    return std::filesystem::path(NativeFromUtf8<NativeString>(utf8));
}

std::string Utf8FromPathOrReplace(const std::filesystem::path& path) {
    return Utf8FromNative(path.native());
}

std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Bounds for the second byte alone; some lead bytes narrow them below, while later bytes may
    // be anything from 80 to BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 to E0 9F would be overlong, and ED A0 upwards would encode the surrogates from
        // U+D800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 80 80 is U+10000, the first code point needing four bytes, and F4 8F BF BF is
        // U+10FFFF, the last there is.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size is tested first, so a cut-off sequence returns 0 without a read past the end.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

char32_t CodePointOfUtf8(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // The view must hold exactly one checked sequence, since its size picks the mask and nothing
    // is verified here.
    char32_t value = lead & (0x7Fu >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i)
        value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    return value;
}

void AppendCharacterReference(std::string& out, char32_t codePoint) {
    // Room for the longest case: three characters, eight hex digits, the semicolon and the
    // terminating null.
    char reference[16];
    const int length = std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(codePoint));
    out.append(reference, static_cast<std::size_t>(length));
}

}  // namespace kovrin::text
