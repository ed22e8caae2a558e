#pragma once

#include <cstdint>
#include <string>

#include "engine/Options.h"

// A deliberately literal model of the paragraph reading and markup rules: a window of two line
// ends at every position, a copy of the rest at every line, a lead-byte walk from the start of the
// rest. Slow, but easy to check against the rules by eye; the engine must match it byte for byte.
namespace kovrin::reference {

// How a text is read: its line end, and whether a line end after an unpaired Shift_JIS lead byte
// is no line break (the Shift_JIS rule) or every line end is one.
struct Layout {
    std::string lineEnd = "\r\n";
    bool shiftJis = true;
    // What the text's characters, read in `encoding`, are rewritten to (TextStage's rules).
    bool escape = false;
    bool links = false;
    bool ruby = false;
    Encoding encoding = Encoding::ShiftJis;
};

// `text` as the rewriting rules of `layout` write it, with ISO-2022-JP text taken to begin in
// ASCII; the output ends in the mode the text does.
std::string Rewritten(const std::string& text, const Layout& layout);

std::string ReadParagraph(const std::string& source, std::int64_t& offset, std::int64_t size,
                          const Layout& layout = {});
std::string InsertBr(const std::string& text, const Layout& layout = {});
std::string TagParagraph(const std::string& source, std::int64_t& offset, std::int64_t size, bool tagP,
                         bool tagBr, const Layout& layout = {});

// Everything a run writes between the head and the tail text.
std::string Body(const std::string& source, bool tagP, bool tagBr, const Layout& layout = {});

// What a run makes of a source's bytes before any markup.
struct Text {
    std::string bytes;          // the text: no byte order mark, UTF-16 as UTF-8
    bool utf16 = false;         // the source was UTF-16
    ConversionOptions options;  // with the encoding the page declares settled
    Layout layout;
};

// The rules: a UTF-8 byte order mark is dropped; a UTF-16 one (either order) makes the text the
// UTF-8 of the rest (a lone surrogate or a cut-off last unit as U+FFFD), declared as utf-8 with
// every line end a line break; charCodeFromSource declares what the detector finds, where it
// tells; euc-jp and utf-8 declared make every line end a line break; the first CR or LF byte of
// the text decides its line end (CR LF where there is none).
Text TextOf(const std::string& source, const ConversionOptions& options);

// The whole document a run writes for `source`: the engine's frame (its rules have tables of
// their own) in the text's line end around the Body of the text, the title and href as the bytes
// the page holds (BytesAsTyped).
std::string Document(const std::string& source, const ConversionOptions& options);

}  // namespace kovrin::reference
