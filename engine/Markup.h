#pragma once

#include <cstdint>
#include <string_view>

namespace kovrin {

class ByteSink;
class SourceReader;

// What the paragraphs of a source are to be made into.
struct ParagraphMarkup {
    bool tagP = false;       // enclose each paragraph in p
    bool tagBr = false;      // mark line breaks with br
    bool wholeBody = false;  // every paragraph to the end of the source; else only the next one
};

// Appends the paragraphs from `offset` on to `sink`, each cut before its first 0x00 byte and
// marked up, and moves `offset` past the last one's separator, or to size + 1 once the source is
// used up. A paragraph of any size passes through memory of a fixed size.
void MarkParagraphs(SourceReader& source, std::int64_t& offset, std::int64_t size, ParagraphMarkup markup,
                    ByteSink& sink);

// Appends `text` to `sink` with "<br>" before each CR LF line break that the rules mark.
void MarkLineBreaks(std::string_view text, ByteSink& sink);

}  // namespace kovrin
