#include "engine/FileProc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "engine/ByteSink.h"
#include "engine/SourceReader.h"

namespace kovrin {

namespace {

constexpr std::string_view kSeparator = "\r\n\r\n";
constexpr std::string_view kParagraphOpen = "<p>\r\n";
constexpr std::string_view kParagraphClose = "</p>\r\n";
constexpr std::string_view kBr = "<br>";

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

std::string_view EncodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::ShiftJis: return "shift_jis";
    case Encoding::EucJp: return "euc-jp";
    case Encoding::Iso2022Jp: break;
    }
    return "iso-2022-jp";
}

constexpr std::size_t kNone = std::string_view::npos;

// What the br marking of a text depends on besides its bytes.
struct BrRules {
    bool mark;           // mark line breaks at all
    bool followedByTag;  // a line break at the very end of the text counts as followed by "<", as
                         // when "</p>" comes after it
};

// The br marking of a text handed over in pieces: what it needs to know of the pieces before.
struct LineState {
    bool lineStart = true;  // at the start of a line: the text's start or just after a marked break
    bool oddLeads = false;  // the bytes so far end in an odd number of lead-range bytes in a row
    char last = '\0';       // the last byte so far
};

// How many of the eight bytes at `at` are lead-range bytes in a row at their end, found with
// word arithmetic on a little-endian machine. A lead byte has its high bit set and its low seven
// bits in 0x01-0x1F (0x81-0x9F) or 0x60-0x7C (0xE0-0xFC). For seven-bit lanes x and a below
// 0x80, lane-wise (x | 0x80) - a keeps its high bit exactly when x >= a, and borrows from no
// other lane.
std::size_t LeadRunOfWord(const char* at) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t low = (word & ~kHigh) | kHigh;
    const std::uint64_t atLeast01 = low - kOnes;
    const std::uint64_t atLeast20 = low - 0x20 * kOnes;
    const std::uint64_t atLeast60 = low - 0x60 * kOnes;
    const std::uint64_t atLeast7D = low - 0x7D * kOnes;
    const std::uint64_t lead = word & ((atLeast01 & ~atLeast20) | (atLeast60 & ~atLeast7D)) & kHigh;
    const std::uint64_t other = ~lead & kHigh;  // the high bit of each lane that is no lead byte
    return static_cast<std::size_t>(std::countl_zero(other)) / 8;
}

// True when data[0, end) ends in an odd number of lead-range bytes in a row, counting those
// before data as `oddBefore` says when the run reaches back that far.
bool OddLeadRun(const char* data, std::size_t end, bool oddBefore) {
    std::size_t i = end;
    // Eight bytes at a time where they are at hand: the run's length is as random as the text,
    // and a byte-by-byte loop pays a mispredicted branch at nearly every line end.
    if constexpr (std::endian::native == std::endian::little) {
        while (i >= 8) {
            const std::size_t run = LeadRunOfWord(data + i - 8);
            i -= run;
            if (run < 8) return (end - i) % 2 == 1;
        }
    }
    while (i > 0 && IsLeadByte(data[i - 1])) --i;
    const bool odd = (end - i) % 2 == 1;
    return i == 0 ? odd != oddBefore : odd;
}

// True when the four bytes at `at` are CR LF CR LF. Compared as one word: a call to compare
// four bytes at every line end costs more than the rest of the line's work.
bool IsSeparator(const char* at) {
    std::uint32_t word = 0;
    std::uint32_t separator = 0;
    std::memcpy(&word, at, sizeof word);
    std::memcpy(&separator, kSeparator.data(), sizeof separator);
    return word == separator;
}

// How far a piece of text was taken.
struct PieceEnd {
    std::size_t taken;      // bytes of the piece copied to the output
    std::size_t separator;  // where the paragraph separator that ended the text begins, or kNone
};

// Copies the text bytes at the start of `piece` to `out`, with "<br>" before each CR LF line
// break that the rules mark. The text in the piece ends at `textEnd` (kNone: past the piece) or,
// with `findSeparator`, after the first CR LF of the first CR LF CR LF. Without either in the
// piece, it is taken up to `limit` (or just past a line break that begins before it), and the
// bytes after `limit` are only looked at: every CR before `limit` must have the three bytes after
// it in the piece unless the text ends before them.
PieceEnd MarkPiece(ByteSink& out, std::string_view piece, std::size_t limit, std::size_t textEnd,
                   bool findSeparator, BrRules rules, LineState& state) {
    const char* const data = piece.data();
    // A mark adds four bytes to a line break of two: the output is at most three times the piece.
    char* to = out.Room(3 * piece.size() + kBr.size());
    std::size_t copyFrom = 0;
    const auto copyUpTo = [&](std::size_t end) {
        if (end > copyFrom) std::memcpy(to, data + copyFrom, end - copyFrom);
        to += end - copyFrom;
        copyFrom = end;
    };
    const std::size_t scanEnd = std::min(limit, textEnd);
    std::size_t lineStart = state.lineStart ? 0 : kNone;  // kNone: the line began before the piece
    std::size_t from = 0;
    while (from < scanEnd) {
        const void* hit = std::memchr(data + from, '\r', scanEnd - from);
        if (hit == nullptr) break;
        const auto cr = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        from = cr + 1;
        const bool separator = findSeparator && cr + kSeparator.size() <= piece.size() && IsSeparator(data + cr);
        const std::size_t end = separator ? cr + 2 : textEnd;  // the paragraph keeps one CR LF
        // Reading the text as code page 932 from its start, a CR after an odd number of lead-range
        // bytes in a row is the second byte of a double-byte character.
        if (rules.mark && cr + 1 < end && data[cr + 1] == '\n' && !OddLeadRun(data, cr, state.oddLeads)) {
            bool mark = true;  // an empty line is always marked
            if (cr != lineStart) {
                const char before = cr > 0 ? data[cr - 1] : state.last;
                const bool nextIsTag = cr + 2 < end ? data[cr + 2] == '<' : rules.followedByTag;
                mark = before != '>' && !nextIsTag;
            }
            if (mark) {
                copyUpTo(cr);
                std::memcpy(to, kBr.data(), kBr.size());
                to += kBr.size();
            }
            lineStart = from = cr + 2;
        }
        if (separator) {
            copyUpTo(cr + 2);
            out.Extend(to);
            return {cr + 2, cr};
        }
    }
    if (textEnd <= limit) {
        copyUpTo(textEnd);
        out.Extend(to);
        return {textEnd, kNone};
    }
    const std::size_t taken = lineStart == kNone ? limit : std::max(limit, lineStart);
    copyUpTo(taken);
    out.Extend(to);
    if (taken > 0) {
        state.lineStart = lineStart == taken;
        state.oddLeads = OddLeadRun(data, taken, state.oddLeads);
        state.last = data[taken - 1];
    }
    return {taken, kNone};
}

// Where the first paragraph separator in `piece` begins, or kNone.
std::size_t FindSeparator(std::string_view piece, std::size_t from) {
    const char* const data = piece.data();
    while (from + kSeparator.size() <= piece.size()) {
        const void* hit = std::memchr(data + from, '\r', piece.size() - from - (kSeparator.size() - 1));
        if (hit == nullptr) return kNone;
        const auto cr = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (IsSeparator(data + cr)) return cr;
        from = cr + 1;
    }
    return kNone;
}

// Copies the paragraph at `offset` to `sink`, enclosed in p when `tagP` and br-marked when
// `tagBr`, and moves `offset` past it and its separator, or to size + 1 once the source is used
// up. The paragraph goes through in the reader's blocks: it is never held whole.
void CopyParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size, bool tagP,
                   bool tagBr, ByteSink& sink) {
    if (offset > size) return;
    const BrRules rules{tagBr, tagP};
    LineState state;
    bool inText = true;  // the paragraph's text goes on: no 0x00 byte has cut it yet
    bool opened = false;
    const auto closeText = [&] {
        inText = false;
        if (opened && tagP) sink.Append(kParagraphClose);
    };
    std::int64_t pos = offset;
    for (;;) {
        const std::string_view piece = source.Fetch(pos, static_cast<std::int64_t>(kSeparator.size()));
        const bool atEnd = pos + static_cast<std::int64_t>(piece.size()) == size;
        // A CR before the limit has the three bytes after it at hand.
        const std::size_t limit = atEnd ? piece.size() : piece.size() - (kSeparator.size() - 1);
        std::size_t taken = 0;
        if (inText && pos == offset) {
            // A paragraph with no text before its first 0x00 byte gets no markup either.
            opened = !piece.empty() && piece[0] != '\0';
            if (!opened) inText = false;
            else if (tagP) sink.Append(kParagraphOpen);
        }
        if (inText) {
            const std::size_t mark = sink.Size();
            const LineState before = state;
            PieceEnd end = MarkPiece(sink, piece, limit, atEnd ? piece.size() : kNone, true, rules, state);
            // The text ends at its first 0x00 byte: if one is among the bytes taken or the two
            // after them (looked at to mark the last line break), the piece is done again up to it.
            const std::size_t seen = std::min(end.taken + 2, piece.size());
            const void* zero = seen > 0 ? std::memchr(piece.data(), '\0', seen) : nullptr;
            if (zero != nullptr) {
                sink.TakeBack(mark);
                state = before;
                const auto at = static_cast<std::size_t>(static_cast<const char*>(zero) - piece.data());
                end = MarkPiece(sink, piece, at, at, false, rules, state);
                closeText();
            } else if (end.separator != kNone) {
                closeText();
                offset = pos + static_cast<std::int64_t>(end.separator + kSeparator.size());
                break;
            } else if (atEnd) {
                closeText();
                offset = size + 1;
                break;
            }
            taken = end.taken;
        }
        if (!inText) {
            const std::size_t separator = FindSeparator(piece, taken);
            if (separator != kNone) {
                offset = pos + static_cast<std::int64_t>(separator + kSeparator.size());
                break;
            }
            if (atEnd) {
                offset = size + 1;
                break;
            }
            taken = std::max(taken, limit);
        }
        pos += static_cast<std::int64_t>(taken);
        sink.FlushIfFull();
    }
    sink.FlushIfFull();
}

// Gathers what the engine makes into one string.
class StringSink final : public ByteSink {
public:
    StringSink() : ByteSink(std::numeric_limits<std::size_t>::max()) {}

    std::string Take() {
        Flush();
        return std::move(text_);
    }

private:
    void Deliver(std::string_view piece) override { text_ += piece; }

    std::string text_;
};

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
        head += EncodingName(DeclaredEncoding(nCharCode));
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
    StringSink sink;
    CopyParagraph(source, offset, size, false, false, sink);
    return sink.Take();
}

std::string FileProc::TagParagraph(SourceReader& source, std::int64_t& offset,
                                   std::int64_t size) const {
    StringSink sink;
    TagParagraph(source, offset, size, sink);
    return sink.Take();
}

void FileProc::TagParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size,
                            ByteSink& sink) const {
    CopyParagraph(source, offset, size, bTagP != 0, bTagBr != 0, sink);
}

void FileProc::TagBody(SourceReader& source, ByteSink& sink) const {
    // At least one call, also for an empty source; the last one leaves the offset past the size.
    const std::int64_t size = source.Size();
    std::int64_t offset = 0;
    do {
        TagParagraph(source, offset, size, sink);
    } while (offset <= size);
}

std::string FileProc::InsertBr(std::string_view text) {
    StringSink sink;
    LineState state;
    MarkPiece(sink, text, text.size(), text.size(), false, BrRules{true, false}, state);
    return sink.Take();
}

}  // namespace kovrin
