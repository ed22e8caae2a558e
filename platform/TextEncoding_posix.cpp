#include "platform/TextEncoding.h"
#include "platform/Unicode.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace kovrin::text {
namespace {

// glibc's "CP932" is the Windows code page; its "SHIFT_JIS" would turn a backslash into a yen
// sign and lacks the NEC and IBM extensions.
constexpr const char* kCodePage = "CP932";

class Converter {
public:
    Converter() : cd_(::iconv_open(kCodePage, "UTF-8")) {
        // iconv_open's failure is the handle (iconv_t)-1.
        if (reinterpret_cast<std::intptr_t>(cd_) == -1)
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
            const std::size_t length = Utf8SequenceLength(rest);
            if (error != EILSEQ || length == 0) throw std::runtime_error("code page 932 conversion failed");
            AppendCharacterReference(out, CodePointOfUtf8(rest.substr(0, length)));
            in += length;
            inLeft -= length;
        }
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string Cp932FromUtf8OrReference(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());  // code page 932 never takes more bytes for a character than UTF-8
    Converter converter;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // The longest well-formed stretch goes to the converter in one piece.
        std::size_t end = pos;
        while (end < utf8.size()) {
            const std::size_t length = Utf8SequenceLength(utf8.substr(end));
            if (length == 0) break;
            end += length;
        }
        converter.Append(utf8.substr(pos, end - pos), out);
        if (end < utf8.size()) out.push_back(utf8[end++]);
        pos = end;
    }
    return out;
}

}  // namespace kovrin::text
