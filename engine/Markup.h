#pragma once

#include <cstdint>
#include <string_view>

#include "engine/Options.h"
#include "engine/TextLayout.h"

namespace kovrin {

class ByteSink;
class SourceReader;

// How far a call of MarkParagraphs goes.
enum class Extent {
    NextParagraph,  // the next paragraph only
    WholeBody,      // every paragraph to the end of the source
};

// Appends the paragraphs from `offset` on to `sink`, each cut before its first 0x00 byte and
// marked up as `options` ask (p and br) with the line end and rule of `layout`, and moves `offset`
// past the last one's separator, or to size + 1 once the source is used up. A paragraph of any
// size passes through memory of a fixed size.
void MarkParagraphs(SourceReader& source, std::int64_t& offset, std::int64_t size,
                    const ConversionOptions& options, const TextLayout& layout, Extent extent,
                    ByteSink& sink);

// Appends `text` to `sink` with "<br>" before each CR LF line break that the rules mark (the
// Shift_JIS rule).
void MarkLineBreaks(std::string_view text, ByteSink& sink);

}  // namespace kovrin
