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

LineEnd FindLineEnd(SourceFile& text, std::int64_t size) {
    SourceReader reader(text, size, kBlock);
    for (std::int64_t pos = 0; pos < size;) {
        // Two bytes at least, so a CR's next byte is at hand unless the text ends after it.
        const std::string_view bytes = reader.Fetch(pos, 2);
        const auto at = bytes.find_first_of("\r\n");
        if (at == std::string_view::npos) {
            pos += static_cast<std::int64_t>(bytes.size());
            continue;
        }
        if (bytes[at] == '\n') return LineEnd::Lf;
        if (at + 1 == bytes.size()) {
            // The CR is the last byte at hand: the next one is fetched unless the text ends here.
            const std::int64_t after = pos + static_cast<std::int64_t>(at) + 1;
            if (after == size) return LineEnd::Cr;
            return reader.Fetch(after, 1)[0] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
        }
        return bytes[at + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    }
    return LineEnd::CrLf;
}

}  // namespace kovrin
