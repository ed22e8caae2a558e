#include "engine/FileProc.h"

#include <algorithm>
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

// Where the paragraph that begins at an offset ends.
struct ParagraphExtent {
    std::int64_t kept;  // its bytes before the first 0x00 byte: what the paragraph returns
    std::int64_t next;  // the offset after it and its separator, or size + 1 at the end
};

// The position of the first 0x00 byte of `bytes`, which begin at `pos`, or -1.
std::int64_t FindZero(std::string_view bytes, std::int64_t pos) {
    if (bytes.empty()) return -1;  // an empty view may have no storage to search
    const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
    return zero == nullptr ? -1 : pos + (static_cast<const char*>(zero) - bytes.data());
}

// Finds the end of the paragraph at `offset` without copying it, so that the reader can then
// hand it over whole, in memory allocated once: a paragraph of many megabytes is never moved to
// grow.
ParagraphExtent FindParagraph(SourceReader& source, std::int64_t offset, std::int64_t size) {
    std::int64_t zero = -1;
    const auto noteZero = [&zero](std::string_view examined, std::int64_t at) {
        if (zero < 0) zero = FindZero(examined, at);
    };
    const auto extent = [&zero, offset](std::int64_t end, std::int64_t next) {
        return ParagraphExtent{(zero < 0 ? end : zero) - offset, next};
    };
    std::int64_t pos = offset;  // every position before pos has been examined
    for (;;) {
        if (pos + 4 > size) {
            // Too few bytes left for a separator: the rest of the file ends the paragraph.
            noteZero(source.Fetch(pos, size - pos, offset), pos);
            return extent(size, size + 1);
        }
        const std::string_view view = source.Fetch(pos, 4, offset);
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
                // The paragraph keeps the separator's first CR LF.
                noteZero(view.substr(0, at + 2), pos);
                const std::int64_t end = pos + static_cast<std::int64_t>(at) + 2;
                return extent(end, end + 2);
            }
            from = at + 1;
        }
        noteZero(view.substr(0, examined), pos);
        pos += static_cast<std::int64_t>(examined);
    }
}

// The paragraph at `offset`, as the reader holds it, and the offset moved past it. The view is
// valid until the reader is used again.
std::string_view TakeParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size) {
    if (offset > size) return {};
    const ParagraphExtent extent = FindParagraph(source, offset, size);
    const auto kept = static_cast<std::size_t>(extent.kept);
    const std::string_view paragraph = source.Fetch(offset, extent.kept, offset).substr(0, kept);
    offset = extent.next;
    return paragraph;
}

// Appends `text` to `out` with "<br>" before each line break the markup rules mark. A line break
// at the very end of `text` counts as followed by "<" when `followedByTag`, as when "</p>"
// comes after it.
void AppendMarkedLines(std::string& out, std::string_view text, bool followedByTag) {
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
            const bool nextIsTag = cr + 2 < n ? data[cr + 2] == '<' : followedByTag;
            out += (endsWithTag || nextIsTag) ? kLineBreak : kBrLineBreak;
        }
        start = search = cr + 2;
    }
    out.append(data + start, n - start);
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
    return std::string(TakeParagraph(source, offset, size));
}

std::string FileProc::TagParagraph(SourceReader& source, std::int64_t& offset,
                                   std::int64_t size) const {
    const std::string_view paragraph = TakeParagraph(source, offset, size);
    if (paragraph.empty()) return {};
    const bool tagP = bTagP != 0;
    std::string text;
    text.reserve(paragraph.size() + (bTagBr != 0 ? paragraph.size() / 8 : 0) + kParagraphOpen.size() +
                 kParagraphClose.size());
    // Built in one pass from the reader's bytes. The br pass over "<p>", the paragraph and "</p>"
    // marks neither tag line (each ends with ">"), and sees the paragraph as followed by "<".
    if (tagP) text += kParagraphOpen;
    if (bTagBr != 0) {
        AppendMarkedLines(text, paragraph, tagP);
    } else {
        text += paragraph;
    }
    if (tagP) text += kParagraphClose;
    return text;
}

std::string FileProc::InsertBr(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + kBrLineBreak.size());
    AppendMarkedLines(out, text, false);
    return out;
}

}  // namespace kovrin
