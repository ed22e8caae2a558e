/*
 * Measures, decodes and writes out single characters of UTF-8 text. A caller first takes the
 * length at its position, passes exactly that many bytes on for decoding, and can then append the
 * code point as an HTML reference. A length of 0 means the byte there must be handled by itself.
 */
#include "platform/Utf8.h"

#include <cstdio>

namespace kovrin::platform::utf8 {

// The text must not be empty, because its first byte is read before any size test.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

char32_t CodePoint(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    // For E3 81 82 the mask is 0x0F, and the value grows from 3 to 0xC1 to 0x3042.
    char32_t value = lead & (0x7Fu >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i)
        value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    return value;
}

void AppendReference(std::string& out, char32_t codePoint) {
    char reference[16];
    const int length =
        std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(codePoint));
    out.append(reference, static_cast<std::size_t>(length));
}

}  // namespace kovrin::platform::utf8
