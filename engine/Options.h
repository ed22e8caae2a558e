#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovrin {

// The encodings a page can declare, numbered as the options number them.
enum class Encoding : std::int32_t { Iso2022Jp = 0, ShiftJis = 1, EucJp = 2, Utf8 = 3 };

// The encoding that the meta element names for an index of 0 or more: past the last, the first.
constexpr Encoding DeclaredEncoding(std::int32_t index) {
    switch (index) {
        case 1:
            return Encoding::ShiftJis;
        case 2:
            return Encoding::EucJp;
        case 3:
            return Encoding::Utf8;
        default:
            return Encoding::Iso2022Jp;
    }
}

// The options of a conversion, one set from the window's controls or the command line's options
// to the markup of each paragraph: every part of the program reads the same fields. They start as
// the window opens. The title and the style sheet href are UTF-8 as typed; the engine holds them
// with their markup characters escaped, as the bytes the head is written in (FileProc).
struct ConversionOptions {
    bool tagP = true;                // enclose each paragraph in p
    bool tagBr = true;               // mark line breaks with br
    bool tagHeader = true;           // write the document frame at all
    bool title = true;               // write a title element
    std::string titleText;           // its text; empty: no element
    bool charCode = true;            // write the Content-Type meta element
    std::int32_t charCodeIndex = 0;  // the Encoding it names; negative: none selected, no element
    bool css = true;                 // write the style sheet link
    std::string cssHref;             // its href; empty: no element
    bool escape = false;             // write & < > of the text as character references
    bool links = false;              // make http:// and https:// addresses of the text links
    bool ruby = false;               // write ruby notation (base《reading》) as ruby elements

    // Instead of charCodeIndex's encoding, name the one found in the source's first bytes, where
    // they tell (DeclaredEncodingOf): the command line's --charset auto.
    bool charCodeFromSource = false;
};

// The conversions of text a run needs: text the user typed (UTF-8) into the bytes of an encoding,
// and a UTF-16 source into UTF-8. The text module does them (platform/); tests may keep typed
// bytes as they are.
class TextEncoder {
public:
    virtual ~TextEncoder() = default;
    virtual std::string Encode(std::string_view utf8, Encoding encoding) const = 0;

    // The UTF-8 of `utf16`, one piece of a UTF-16 text in the byte order given, each malformed
    // code unit (a lone surrogate) as U+FFFD. Sets `used` to the bytes converted: a piece that is
    // not the `last` leaves a code unit cut off at its end, or a high surrogate whose partner may
    // follow, to begin the next piece; in the last one a cut-off unit is malformed too.
    virtual std::string Utf8FromUtf16OrReplace(std::string_view utf16, bool bigEndian, bool last,
                                               std::size_t& used) const = 0;
};

// The encoding in which the head's texts (title and href) are written: the one the meta element
// declares where it is written, code page 932 where it is not.
Encoding HeadEncoding(const ConversionOptions& options);

}  // namespace kovrin
