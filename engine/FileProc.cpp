#include "engine/FileProc.h"

#include <array>
#include <cstring>

#include "engine/SourceReader.h"

namespace kovrin {

namespace {

constexpr std::string_view kSeparator = "\r\n\r\n";
constexpr std::string_view kParagraphOpen = "<p>\r\n";
constexpr std::string_view kParagraphClose = "</p>\r\n";
constexpr std::string_view kBrLineBreak = "<br>\r\n";
constexpr std::string_view kLineBreak = "\r\n";

// Bytes that begin a double-byte character in code page 932.
constexpr std::array<bool, 256> kLeadByte = [] {
    std::array<bool, 256> table{};
    for (int c = 0x81; c <= 0x9F; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = 0xE0; c <= 0xFC; ++c) table[static_cast<std::size_t>(c)] = true;
    return table;
}();

bool IsLeadByte(char c) { return kLeadByte[static_cast<unsigned char>(c)]; }

// The bytes of a C string as an edit box holds it: everything before the first zero byte.
std::string_view UpToZero(const std::string& text) {
    return std::string_view(text).substr(0, text.find('\0'));
}

std::string_view EncodingName(std::int32_t index) {
    switch (index) {
    case 1: return "shift_jis";
    case 2: return "euc-jp";
    default: return "iso-2022-jp";
    }
}

// Appends `bytes` to a paragraph unless a 0x00 byte has already ended it; the bytes after a
// 0x00 byte are skipped, never held.
void AppendUpToZero(std::string& paragraph, bool& cut, std::string_view bytes) {
    if (cut || bytes.empty()) return;  // an empty view may have no storage to search
    const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
    if (zero != nullptr) {
        bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
        cut = true;
    }
    paragraph.append(bytes);
}

}  // namespace

std::string FileProc::GetFrame(std::int32_t part) const {
    if (bTagHeader == 0) return {};
    if (part != 0) return "</body>\r\n</html>";

    std::string head = "<html>\r\n<head>\r\n";
    const std::string_view title = UpToZero(strTitle);
    if (bTitle != 0 && !title.empty()) {
        head += "<title>";
        head += title;
        head += "</title>\r\n";
    }
    if (bCharCode != 0 && nCharCode >= 0) {
        head += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
        head += EncodingName(nCharCode);
        head += "\">\r\n";
    }
    const std::string_view href = UpToZero(strCss);
    if (bCss != 0 && !href.empty()) {
        head += "<link rel=\"STYLESHEET\" href=\"";
        head += href;
        head += "\" type=\"text/css\">\r\n";
    }
    head += "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
    return head;
}

std::string FileProc::ReadParagraph(SourceReader& source, std::int64_t& offset,
                                    std::int64_t size) const {
    if (offset > size) return {};

    std::string paragraph;
    bool cut = false;
    std::int64_t pos = offset;  // every byte before pos has been examined and taken
    for (;;) {
        if (pos + 4 > size) {
            // Too few bytes left for a separator: the rest of the file ends the paragraph.
            AppendUpToZero(paragraph, cut, source.Fetch(pos, size - pos));
            offset = size + 1;
            return paragraph;
        }
        const std::string_view view = source.Fetch(pos, 4);
        const char* const data = view.data();
        std::size_t examined = view.size();  // positions of view examined without a match
        std::size_t from = 0;
        for (;;) {
            const void* hit = std::memchr(data + from, '\r', view.size() - from);
            if (hit == nullptr) break;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
            if (at + kSeparator.size() > view.size()) {
                examined = at;  // the window runs past what is at hand: look again from here
                break;
            }
            if (view.compare(at, kSeparator.size(), kSeparator) == 0) {
                AppendUpToZero(paragraph, cut, view.substr(0, at + 2));
                offset = pos + static_cast<std::int64_t>(at) + 4;
                return paragraph;
            }
            from = at + 1;
        }
        AppendUpToZero(paragraph, cut, view.substr(0, examined));
        pos += static_cast<std::int64_t>(examined);
    }
}

std::string FileProc::TagParagraph(SourceReader& source, std::int64_t& offset,
                                   std::int64_t size) const {
    std::string text = ReadParagraph(source, offset, size);
    if (text.empty()) return text;
    if (bTagP != 0) {
        text.insert(0, kParagraphOpen);
        text.append(kParagraphClose);
    }
    if (bTagBr != 0) text = InsertBr(text);
    return text;
}

std::string FileProc::InsertBr(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + kBrLineBreak.size());
    const char* const data = text.data();
    const std::size_t n = text.size();
    std::size_t start = 0;   // the rest begins here
    std::size_t search = 0;  // the search for the next line break goes on from here
    while (search < n) {
        const void* hit = std::memchr(data + search, '\r', n - search);
        if (hit == nullptr) break;
        const auto cr = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (cr + 1 >= n) break;
        if (data[cr + 1] != '\n') {
            search = cr + 1;
            continue;
        }
        // Reading the rest as code page 932 from its start, a CR after an odd number of
        // consecutive lead-range bytes is the second byte of a double-byte character.
        std::size_t leads = 0;
        for (std::size_t i = cr; i > start && IsLeadByte(data[i - 1]); --i) ++leads;
        if (leads % 2 == 1) {
            search = cr + 1;
            continue;
        }
        if (cr == start) {
            out += kBrLineBreak;
        } else {
            out.append(data + start, cr - start);
            const bool endsWithTag = data[cr - 1] == '>';
            const bool nextIsTag = cr + 2 < n && data[cr + 2] == '<';
            out += (endsWithTag || nextIsTag) ? kLineBreak : kBrLineBreak;
        }
        start = search = cr + 2;
    }
    out.append(data + start, n - start);
    return out;
}

}  // namespace kovrin
