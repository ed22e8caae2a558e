// The encodings of typed text that are the same on every system: EUC-JP and ISO-2022-JP made
// from the system's code page 932, so that a title reads the same in each of the three encodings
// a page can declare.
#include "platform/TextEncoding.h"

#include "platform/Unicode.h"

namespace kovrin::text {

namespace {

// A character of JIS X 0208 by its row and cell, 1 to 94 each.
struct Jis {
    int row;
    int cell;
};

// The JIS X 0208 place of a code page 932 double-byte character; rows past 94 (the user-defined
// and IBM extension areas) have no place in EUC-JP or ISO-2022-JP.
Jis JisOf(unsigned char lead, unsigned char trail) {
    int row = (lead < 0xA0 ? lead - 0x81 : lead - 0xC1) * 2 + 1;
    int cell = 0;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x9E;
    } else {
        cell = trail - (trail >= 0x80 ? 0x40 : 0x3F);
    }
    return {row, cell};
}

constexpr std::string_view kToJis = "\x1B$B";
constexpr std::string_view kToAscii = "\x1B(B";

// Builds EUC-JP or ISO-2022-JP text one character at a time from its code page 932 form.
class JapaneseEncoder {
public:
    explicit JapaneseEncoder(Encoding encoding) : iso2022_(encoding == Encoding::Iso2022Jp) {}

    // A well-formed character, given with its code page 932 form.
    void Character(std::string_view sequence, std::string_view cp932) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(cp932[i]); };
        if (cp932.size() == 2) {
            const Jis jis = JisOf(byte(0), byte(1));
            if (jis.row <= 94) {
                if (iso2022_) {
                    if (!inJis_) out_ += kToJis;
                    inJis_ = true;
                    out_ += static_cast<char>(jis.row + 0x20);
                    out_ += static_cast<char>(jis.cell + 0x20);
                } else {
                    out_ += static_cast<char>(jis.row + 0xA0);
                    out_ += static_cast<char>(jis.cell + 0xA0);
                }
                return;
            }
        } else if (cp932.size() == 1 && byte(0) >= 0xA1 && byte(0) <= 0xDF) {
            // Half-width katakana: a character of its own set in EUC-JP; ISO-2022-JP has none.
            if (!iso2022_) {
                out_ += '\x8E';
                out_ += cp932;
                return;
            }
        } else if (cp932.size() == 1) {
            Ascii(cp932);
            return;
        }
        // A reference where the code page has none either, or the encoding cannot hold it.
        std::string reference;
        AppendCharacterReference(reference, CodePointOfUtf8(sequence));
        Ascii(reference);
    }

    // Bytes that are not UTF-8 pass unchanged, as they do into code page 932.
    void Ascii(std::string_view bytes) {
        if (inJis_) out_ += kToAscii;
        inJis_ = false;
        out_ += bytes;
    }

    // The text, ending in ASCII.
    std::string Take() {
        Ascii({});
        return std::move(out_);
    }

private:
    bool iso2022_;
    bool inJis_ = false;
    std::string out_;
};

}  // namespace

std::string SystemTextEncoder::Encode(std::string_view text, Encoding encoding) const {
    if (encoding == Encoding::ShiftJis) return Cp932FromUtf8OrReference(text);
    // Typed text is UTF-8 already: it goes into a UTF-8 head as it stands.
    if (encoding == Encoding::Utf8) return std::string(text);
    JapaneseEncoder encoder(encoding);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = Utf8SequenceLength(text.substr(pos));
        if (length == 0) {
            encoder.Ascii(text.substr(pos, 1));
            ++pos;
            continue;
        }
        const std::string_view sequence = text.substr(pos, length);
        encoder.Character(sequence,
                          length == 1 ? sequence : std::string_view(Cp932FromUtf8OrReference(sequence)));
        pos += length;
    }
    return encoder.Take();
}

std::string SystemTextEncoder::Utf8FromUtf16OrReplace(std::string_view utf16, bool bigEndian, bool last,
                                                      std::size_t& used) const {
    return Utf8FromUtf16BytesOrReplace(utf16, bigEndian, last, used);
}

}  // namespace kovrin::text
