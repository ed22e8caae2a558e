#include "platform/TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <stdexcept>

namespace kovrin::platform {
namespace {

// glibc's "CP932" is the Windows code page; its "SHIFT_JIS" would turn a backslash into a yen
// sign and lacks the NEC and IBM extensions.
constexpr const char* kCodePage = "CP932";

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when none starts there
// (overlong forms, encoded surrogates and code points past U+10FFFF are not well-formed).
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

class Converter {
public:
    Converter() : cd_(::iconv_open(kCodePage, "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("the code page 932 converter of the system is missing");
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { ::iconv_close(cd_); }

    // Appends well-formed UTF-8 `text` to `out`, a reference for each character the code page
    // lacks.
    void Append(std::string_view text, std::string& out) {
        char buffer[4096];
        char* in = const_cast<char*>(text.data());  // iconv's interface; it does not write there
        std::size_t inLeft = text.size();
        while (inLeft > 0) {
            char* next = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = ::iconv(cd_, &in, &inLeft, &next, &outLeft);
            const int error = errno;
            out.append(buffer, static_cast<std::size_t>(next - buffer));
            if (result != static_cast<std::size_t>(-1)) break;
            if (error == E2BIG) continue;
            const std::string_view rest(in, inLeft);
            const std::size_t length = SequenceLength(rest);
            if (error != EILSEQ || length == 0)
                throw std::runtime_error("code page 932 conversion failed");
            AppendReference(out, CodePoint(rest.substr(0, length)));
            in += length;
            inLeft -= length;
        }
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string Cp932FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());  // code page 932 never takes more bytes for a character than UTF-8
    Converter converter;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // The longest well-formed stretch goes to the converter in one piece.
        std::size_t end = pos;
        while (end < utf8.size()) {
            const std::size_t length = SequenceLength(utf8.substr(end));
            if (length == 0) break;
            end += length;
        }
        converter.Append(utf8.substr(pos, end - pos), out);
        if (end < utf8.size()) out.push_back(utf8[end++]);
        pos = end;
    }
    return out;
}

std::string SystemTextEncoder::Encode(std::string_view utf8, Encoding) const {
    return Cp932FromUtf8(utf8);
}

}  // namespace kovrin::platform
