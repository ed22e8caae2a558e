#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Options.h"
#include "engine/TextLayout.h"

namespace kovrin {

class ByteSink;
class SourceReader;

// The conversion engine. The owner sets its options directly; the operations only read them and
// return new byte strings or hand them to a sink. The engine never writes a file.
class FileProc {
public:
    // The options it follows; the title and href are the bytes the head holds, in the encoding it
    // is written in (HeadEncoding), written as they are (MakeFileProc escapes them).
    ConversionOptions options;

    // How the text is read and the markup written: the Shift_JIS rule and CR LF unless the owner
    // sets another.
    TextLayout layout;

    // part 0: the head text; any other part: the tail text. Both empty without options.tagHeader.
    // Their lines end in the layout's line end.
    std::string GetFrame(std::int32_t part) const;

    // The next paragraph from `offset` on, cut before its first 0x00 byte. Moves `offset` past
    // the paragraph and its separator, or to size + 1 once the source is used up.
    std::string ReadParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size) const;

    // The next paragraph with the p and br markup that options.tagP and options.tagBr ask for.
    std::string TagParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size) const;

    // The same, appended to `sink` as it is made: a paragraph of any size passes through memory
    // of a fixed size.
    void TagParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size, ByteSink& sink) const;

    // The document's whole body: every paragraph of the source from its start, marked up, appended
    // to `sink` as it is made.
    void TagBody(SourceReader& source, ByteSink& sink) const;

    // `text` with "<br>" before each CR LF line break that the markup rules mark (the Shift_JIS
    // rule).
    static std::string InsertBr(std::string_view text);
};

// `text` with & < > and " written as the character references &amp; &lt; &gt; and &quot;, so
// that it reads as text inside an element or a quoted attribute. Every other byte is kept.
std::string WithMarkupCharactersEscaped(std::string_view text);

// An engine set to `options`, the title and href as typed (UTF-8) with their markup characters
// escaped, then encoded by `encoder` in the head's encoding (HeadEncoding), or in `headEncoding`:
// neither can end its element or attribute early.
FileProc MakeFileProc(const ConversionOptions& options, const TextEncoder& encoder);
FileProc MakeFileProc(const ConversionOptions& options, const TextEncoder& encoder, Encoding headEncoding);

}  // namespace kovrin
