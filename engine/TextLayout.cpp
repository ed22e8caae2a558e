#include "engine/TextLayout.h"

#include <cstddef>

#include "engine/SourceReader.h"

namespace kovrin {

namespace {

// Read in blocks this large: a text's first line end is nearly always in the first.
constexpr std::size_t kBlock = std::size_t{64} << 10;

}  // namespace

std::string_view LineEndBytes(LineEnd lineEnd) {
    switch (lineEnd) {
        case LineEnd::Lf:
            return "\n";
        case LineEnd::Cr:
            return "\r";
        case LineEnd::CrLf:
            break;
    }
    return "\r\n";
}

BreakRule BreakRuleFor(const ConversionOptions& options) {
    if (!options.charCode || options.charCodeIndex < 0) return BreakRule::ShiftJis;
    const Encoding declared = DeclaredEncoding(options.charCodeIndex);
    return declared == Encoding::EucJp || declared == Encoding::Utf8 ? BreakRule::EveryLineEnd
                                                                     : BreakRule::ShiftJis;
}

Encoding TextEncodingFor(const ConversionOptions& options) {
    if (!options.charCode || options.charCodeIndex < 0) return Encoding::ShiftJis;
    return DeclaredEncoding(options.charCodeIndex);
}

std::optional<LineEnd> LineEndIn(std::string_view bytes, bool whole) {
    const auto at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos) return whole ? std::optional(LineEnd::CrLf) : std::nullopt;
    if (bytes[at] == '\n') return LineEnd::Lf;
    if (at + 1 < bytes.size()) return bytes[at + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    return whole ? std::optional(LineEnd::Cr) : std::nullopt;
}

LineEnd FindLineEnd(SourceFile& text, std::int64_t size) {
    SourceReader reader(text, size, kBlock);
    for (std::int64_t pos = 0;;) {
        // Two bytes at least, unless the text ends: a CR at the end of what is at hand is looked
        // at again with the byte after it.
        const std::string_view bytes = reader.Fetch(pos, 2);
        const bool whole = pos + static_cast<std::int64_t>(bytes.size()) >= size;
        if (const std::optional<LineEnd> found = LineEndIn(bytes, whole)) return *found;
        pos += static_cast<std::int64_t>(bytes.size() - (bytes.back() == '\r' ? 1 : 0));
    }
}

}  // namespace kovrin
