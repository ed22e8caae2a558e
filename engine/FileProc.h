#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kovrin {

class ByteSink;
class SourceReader;

// The encodings a page can declare, numbered as nCharCode numbers them.
enum class Encoding : std::int32_t { Iso2022Jp = 0, ShiftJis = 1, EucJp = 2 };

// The encoding that the meta element names for an nCharCode of 0 or more: past the last, the first.
constexpr Encoding DeclaredEncoding(std::int32_t nCharCode) {
    return nCharCode == 1 ? Encoding::ShiftJis : nCharCode == 2 ? Encoding::EucJp : Encoding::Iso2022Jp;
}

// The conversion engine. The owner sets the nine option fields directly; the operations only
// read them and return new byte strings or hand them to a sink. The engine never writes a file.
class FileProc {
public:
    std::uint8_t bTagP = 0;       // enclose each paragraph in p
    std::uint8_t bTagBr = 0;      // mark line breaks with br
    std::uint8_t bTagHeader = 0;  // write the document frame at all
    std::uint8_t bTitle = 0;      // write a title element
    std::string strTitle;         // title bytes, code page 932
    std::uint8_t bCharCode = 0;   // write the Content-Type meta element
    std::int32_t nCharCode = 0;   // 0 iso-2022-jp, 1 shift_jis, 2 euc-jp; negative: none
    std::uint8_t bCss = 0;        // write the style sheet link
    std::string strCss;           // href bytes of the style sheet

    // part 0: the head text; any other part: the tail text. Both empty without bTagHeader.
    std::string GetFrame(std::int32_t part) const;

    // The next paragraph from `offset` on, cut before its first 0x00 byte. Moves `offset` past
    // the paragraph and its separator, or to size + 1 once the source is used up.
    std::string ReadParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size) const;

    // The next paragraph with the p and br markup that bTagP and bTagBr ask for.
    std::string TagParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size) const;

    // The same, appended to `sink` as it is made: a paragraph of any size passes through memory
    // of a fixed size.
    void TagParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size, ByteSink& sink) const;

    // The document's whole body: every paragraph of the source from its start, marked up, appended
    // to `sink` as it is made.
    void TagBody(SourceReader& source, ByteSink& sink) const;

    // `text` with "<br>" before each CR LF line break that the markup rules mark.
    static std::string InsertBr(std::string_view text);
};

}  // namespace kovrin
