#include "tests/support/LiteralReference.h"

namespace kovrin::reference {

namespace {

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Position of the first CR LF in `rest` whose CR is not the second byte of a double-byte
// character, reading `rest` as Shift_JIS from its first byte; npos when there is none.
std::string::size_type FindLineBreak(const std::string& rest) {
    std::string::size_type i = 0;
    while (i < rest.size()) {
        if (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') return i;
        i += IsLeadByte(static_cast<unsigned char>(rest[i])) ? 2u : 1u;
    }
    return std::string::npos;
}

}  // namespace

std::string ReadParagraph(const std::string& source, std::int64_t& offset, std::int64_t size) {
    if (offset > size) return {};
    std::int64_t length = size - offset;
    std::int64_t next = size + 1;
    for (std::int64_t p = offset; p <= size; ++p) {
        std::string window;
        for (std::int64_t i = p; i < p + 4 && i < size; ++i) window += source[static_cast<std::size_t>(i)];
        if (p + 4 <= size && window == "\r\n\r\n") {
            length = p - offset + 2;
            next = p + 4;
            break;
        }
    }
    std::string paragraph = source.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    const auto zero = paragraph.find('\0');
    if (zero != std::string::npos) paragraph.resize(zero);
    offset = next;
    return paragraph;
}

std::string InsertBr(const std::string& text) {
    std::string output;
    std::string rest = text;
    for (;;) {
        const auto at = FindLineBreak(rest);
        if (at == std::string::npos) {
            output += rest;
            return output;
        }
        if (at == 0) {
            output += "<br>";
            output += "\r\n";
            rest = rest.substr(2);
            continue;
        }
        const std::string line = rest.substr(0, at);
        output += line;
        rest = rest.substr(at + 2);
        if (line.back() != '>' && (rest.empty() || rest.front() != '<')) output += "<br>";
        output += "\r\n";
    }
}

std::string TagParagraph(const std::string& source, std::int64_t& offset, std::int64_t size, bool tagP,
                         bool tagBr) {
    std::string text = ReadParagraph(source, offset, size);
    if (text.empty()) return {};
    if (tagP) text = "<p>\r\n" + text + "</p>\r\n";
    if (tagBr) text = InsertBr(text);
    return text;
}

std::string Body(const std::string& source, bool tagP, bool tagBr) {
    const auto size = static_cast<std::int64_t>(source.size());
    std::int64_t offset = 0;
    std::string body;
    do {
        body += TagParagraph(source, offset, size, tagP, tagBr);
    } while (offset <= size);
    return body;
}

}  // namespace kovrin::reference
