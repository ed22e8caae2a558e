#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/Options.h"

namespace kovrin {

class SourceFile;

// The line end a text is written with. Its first CR or LF byte decides: CR followed by LF is
// CR LF, LF is LF, CR followed by anything else or by the end is CR; a text without either is
// taken as CR LF. A paragraph separator is two of it in a row, and the page's own line ends (the
// frame's, after "<p>" and "</p>") are it too, so a page keeps the line ends of its text.
enum class LineEnd : std::uint8_t { CrLf, Lf, Cr };

// Which line ends are line breaks.
enum class BreakRule : std::uint8_t {
    // The text is read as Shift_JIS from the start of each line: a line end whose first byte is
    // the second byte of a double-byte character is none.
    ShiftJis,
    // Every line end: the encodings that hold no CR or LF byte inside a character.
    EveryLineEnd,
};

// How a run reads its text and writes its markup, decided once per run.
struct TextLayout {
    BreakRule rule = BreakRule::ShiftJis;
    LineEnd lineEnd = LineEnd::CrLf;
    // The encoding the text's characters are read in where the options rewrite them (TextStage).
    Encoding encoding = Encoding::ShiftJis;
};

// The bytes of `lineEnd`.
std::string_view LineEndBytes(LineEnd lineEnd);

// The rule for a page that declares what `options` say, whether or not the frame is written:
// every line end where the meta element's encoding is euc-jp or utf-8, the Shift_JIS rule for
// shift_jis, iso-2022-jp and no encoding.
BreakRule BreakRuleFor(const ConversionOptions& options);

// The encoding a text is read in where `options` declare it as BreakRuleFor takes it: the meta
// element's, whether or not the frame is written; Shift_JIS (code page 932) without one.
Encoding TextEncodingFor(const ConversionOptions& options);

// The line end of a text that begins with `bytes`, where they decide it: they hold a CR or LF
// byte and, for a CR, the byte after it, or `whole` says they are the whole text.
std::optional<LineEnd> LineEndIn(std::string_view bytes, bool whole);

// The line end of the `size` bytes of `text`, found from its start, block by block up to its
// first CR or LF byte and the byte after it. Throws FileError when the text cannot be read.
LineEnd FindLineEnd(SourceFile& text, std::int64_t size);

}  // namespace kovrin
