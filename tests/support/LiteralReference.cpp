#include "tests/support/LiteralReference.h"

#include <algorithm>

#include "engine/EncodingDetector.h"
#include "engine/FileProc.h"
#include "tests/support/MemoryFiles.h"

namespace kovrin::reference {

namespace {

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Position of the first line end in `rest` that is a line break, npos when there is none. By the
// Shift_JIS rule `rest` is read as Shift_JIS from its first byte, and a line end whose first byte
// is the second byte of a double-byte character is none.
std::string::size_type FindLineBreak(const std::string& rest, const Layout& layout) {
    std::string::size_type i = 0;
    while (i < rest.size()) {
        if (rest.compare(i, layout.lineEnd.size(), layout.lineEnd) == 0) return i;
        i += layout.shiftJis && IsLeadByte(static_cast<unsigned char>(rest[i])) ? 2u : 1u;
    }
    return std::string::npos;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-8 of UTF-16 bytes after a byte order mark, one code unit at a time.
std::string Utf8OfUtf16(const std::string& source, bool bigEndian) {
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(source[i]);
        const auto second = static_cast<unsigned char>(source[i + 1]);
        return bigEndian ? char32_t{first} << 8 | second : char32_t{second} << 8 | first;
    };
    std::string utf8;
    std::size_t i = 2;
    while (i < source.size()) {
        if (i + 1 == source.size()) {  // a cut-off unit
            AppendUtf8(utf8, 0xFFFD);
            break;
        }
        const char32_t unit = unitAt(i);
        i += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < source.size() && unitAt(i) >= 0xDC00 &&
            unitAt(i) <= 0xDFFF) {
            AppendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i) - 0xDC00));
            i += 2;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(utf8, 0xFFFD);
        } else {
            AppendUtf8(utf8, unit);
        }
    }
    return utf8;
}

}  // namespace

std::string ReadParagraph(const std::string& source, std::int64_t& offset, std::int64_t size,
                          const Layout& layout) {
    if (offset > size) return {};
    const std::string separator = layout.lineEnd + layout.lineEnd;
    const auto window = static_cast<std::int64_t>(separator.size());
    std::int64_t length = size - offset;
    std::int64_t next = size + 1;
    for (std::int64_t p = offset; p <= size; ++p) {
        std::string bytes;
        for (std::int64_t i = p; i < p + window && i < size; ++i)
            bytes += source[static_cast<std::size_t>(i)];
        if (p + window <= size && bytes == separator) {
            length = p - offset + static_cast<std::int64_t>(layout.lineEnd.size());
            next = p + window;
            break;
        }
    }
    std::string paragraph = source.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    const auto zero = paragraph.find('\0');
    if (zero != std::string::npos) paragraph.resize(zero);
    offset = next;
    return paragraph;
}

std::string InsertBr(const std::string& text, const Layout& layout) {
    std::string output;
    std::string rest = text;
    for (;;) {
        const auto at = FindLineBreak(rest, layout);
        if (at == std::string::npos) {
            output += rest;
            return output;
        }
        if (at == 0) {
            output += "<br>";
            output += layout.lineEnd;
            rest = rest.substr(layout.lineEnd.size());
            continue;
        }
        const std::string line = rest.substr(0, at);
        output += line;
        rest = rest.substr(at + layout.lineEnd.size());
        if (line.back() != '>' && (rest.empty() || rest.front() != '<')) output += "<br>";
        output += layout.lineEnd;
    }
}

std::string TagParagraph(const std::string& source, std::int64_t& offset, std::int64_t size, bool tagP,
                         bool tagBr, const Layout& layout) {
    std::string text = ReadParagraph(source, offset, size, layout);
    if (text.empty()) return {};
    if (tagP) text = "<p>" + layout.lineEnd + text + "</p>" + layout.lineEnd;
    if (tagBr) text = InsertBr(text, layout);
    return text;
}

std::string Body(const std::string& source, bool tagP, bool tagBr, const Layout& layout) {
    const auto size = static_cast<std::int64_t>(source.size());
    std::int64_t offset = 0;
    std::string body;
    do {
        body += TagParagraph(source, offset, size, tagP, tagBr, layout);
    } while (offset <= size);
    return body;
}

Text TextOf(const std::string& source, const ConversionOptions& options) {
    Text text;
    text.options = options;
    if (source.starts_with("\xFF\xFE") || source.starts_with("\xFE\xFF")) {
        text.utf16 = true;
        text.bytes = Utf8OfUtf16(source, source[0] == '\xFE');
        text.options.charCodeIndex = 3;
        text.options.charCodeFromSource = false;
    } else {
        text.bytes = source.starts_with("\xEF\xBB\xBF") ? source.substr(3) : source;
        if (options.charCodeFromSource) {
            const std::string head = source.substr(0, std::min(source.size(), kDetectionBytes));
            if (const auto found = DeclaredEncodingOf(DetectEncoding(head)))
                text.options.charCodeIndex = static_cast<std::int32_t>(*found);
        }
    }
    const std::int32_t declared = text.options.charCodeIndex;
    text.layout.shiftJis = !text.utf16 && !(text.options.charCode && (declared == 2 || declared == 3));
    const auto first = text.bytes.find_first_of("\r\n");
    if (first != std::string::npos && text.bytes[first] == '\n') {
        text.layout.lineEnd = "\n";
    } else if (first != std::string::npos && text.bytes.compare(first, 2, "\r\n") != 0) {
        text.layout.lineEnd = "\r";
    }
    return text;
}

std::string Document(const std::string& source, const ConversionOptions& options) {
    const Text text = TextOf(source, options);
    FileProc frame = MakeFileProc(text.options, testing::BytesAsTyped());
    frame.layout.lineEnd = text.layout.lineEnd == "\n"   ? LineEnd::Lf
                           : text.layout.lineEnd == "\r" ? LineEnd::Cr
                                                         : LineEnd::CrLf;
    return frame.GetFrame(0) + Body(text.bytes, options.tagP, options.tagBr, text.layout) + frame.GetFrame(1);
}

}  // namespace kovrin::reference
