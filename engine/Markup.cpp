#include "engine/Markup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>

#include "engine/ByteScan.h"
#include "engine/ByteSink.h"
#include "engine/FileError.h"
#include "engine/SourceReader.h"

namespace kovrin {

namespace {

using scan::kBlock;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Room asked of the sink at a time; a block's work never needs more than kBlockRoom of it, wild
// stores past the end of what is kept included.
constexpr std::size_t kRoom = std::size_t{64} << 10;
constexpr std::size_t kBlockRoom = 1024;

// A fixed text, padded so that one eight-byte store writes it.
struct Literal {
    std::array<char, 8> bytes;
    std::size_t size;
};

constexpr Literal MakeLiteral(std::string_view text) {
    Literal literal{{}, text.size()};
    for (std::size_t i = 0; i < text.size(); ++i) literal.bytes[i] = text[i];
    return literal;
}

constexpr Literal kNothing = MakeLiteral("");
constexpr Literal kParagraphOpen = MakeLiteral("<p>\r\n");
constexpr Literal kParagraphClose = MakeLiteral("</p>\r\n");
constexpr Literal kBr = MakeLiteral("<br>");

std::uint64_t Word8(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint32_t Word4(const char* at) {
    std::uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

const std::uint64_t kCrLfWord = Word8("\r\n\r\n\r\n\r\n");
const std::uint32_t kSeparatorWord = Word4("\r\n\r\n");

// The bits of a block below position `n`, and those from it on.
std::uint64_t Below(std::size_t n) {
    return n >= kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}
std::uint64_t From(std::size_t n) {
    return ~Below(n);
}

// Copies `count` bytes in whole 32-byte steps where that is short: up to 31 bytes more are read
// and written, which the source's padding and the room's margin allow.
void CopyWild(char* to, const char* from, std::size_t count) {
    if (count <= 256) {
        for (std::size_t i = 0; i < count; i += 32) std::memcpy(to + i, from + i, 32);
    } else {
        std::memcpy(to, from, count);
    }
}

// What the loop below is asked to do.
struct Rules {
    bool tagP;
    bool tagBr;
    bool paragraphs;  // separators end paragraphs and 0x00 cuts their text; else one text, as InsertBr takes
                      // it
    bool wholeBody;   // on to the end of the source; else stop after one paragraph
};

// A text in memory, with the padding a scan reads past its end.
class PaddedText {
public:
    explicit PaddedText(std::string_view text) : bytes_(text.size() + SourceReader::kPadding, '\0') {
        if (!text.empty()) std::memcpy(bytes_.data(), text.data(), text.size());
        size_ = text.size();
    }
    std::int64_t Size() const { return static_cast<std::int64_t>(size_); }
    std::string_view Fetch(std::int64_t pos, std::int64_t) const {
        const auto at = static_cast<std::size_t>(pos);
        return {bytes_.data() + at, size_ - at};
    }

private:
    std::string bytes_;
    std::size_t size_;
};

enum class Phase : unsigned char {
    Start,  // a paragraph begins at `start`, not yet looked at
    Text,   // in a paragraph's text
    Skip,   // the text has ended (at its first 0x00 byte): on to the separator
};

// The paragraphs of `source` from `offset` on, marked up, into `sink`. Each block of 64 bytes is
// classified at once (CR, LF, lead-range and 0x00 bytes, as bit masks); the line breaks,
// separators and 0x00 bytes among them are then visited in order, and the text between them is
// copied in whole words. The source comes in pieces; a piece's last three bytes wait for the
// next one, so that a separator is always seen whole.
template <class Scan, class Source>
void MarkLoop(Source& source, std::int64_t& offset, const std::int64_t size, const Rules rules,
              ByteSink& sink) {
    if (offset > size) return;
    const Literal open = rules.tagP ? kParagraphOpen : kNothing;
    const Literal close = rules.tagP ? kParagraphClose : kNothing;
    // A paragraph that is one empty line, as a run of CR LF makes them, four times in a row.
    std::array<char, 96> emptyParagraphs{};
    std::size_t emptyParagraph = 0;
    for (const std::string_view part :
         {std::string_view(open.bytes.data(), open.size),
          rules.tagBr ? std::string_view("<br>") : std::string_view(), std::string_view("\r\n"),
          std::string_view(close.bytes.data(), close.size)}) {
        if (!part.empty()) std::memcpy(emptyParagraphs.data() + emptyParagraph, part.data(), part.size());
        emptyParagraph += part.size();
    }
    for (std::size_t i = 1; i < 4; ++i)
        std::memcpy(emptyParagraphs.data() + i * emptyParagraph, emptyParagraphs.data(), emptyParagraph);
    const bool skipEmptyRuns = rules.paragraphs && rules.wholeBody;

    Phase phase = Phase::Start;
    std::size_t start = 0;      // Start: where the paragraph begins, in the piece
    std::size_t copyFrom = 0;   // Text: the first byte not yet copied out
    std::size_t lineStart = 0;  // Text: where the line begins; kNone: before the piece
    std::size_t resume = 0;     // everything before this is done with
    char before = '\0';         // the byte before the piece
    std::uint64_t second = 0;   // the piece's first byte is the second byte of a double-byte character
    std::int64_t pos = offset;

    char* to = sink.Room(kBlockRoom);
    char* end = to + kBlockRoom;
    const auto newRoom = [&] {
        sink.Extend(to);
        sink.FlushIfFull();
        to = sink.Room(kRoom);
        end = to + kRoom;
    };
    const auto put = [&](const Literal& literal) {
        std::memcpy(to, literal.bytes.data(), literal.bytes.size());
        to += literal.size;
    };

    for (;;) {
        const std::string_view piece = source.Fetch(pos, 4);
        const char* const data = piece.data();
        const auto avail = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()), size - pos));
        const bool atEnd = pos + static_cast<std::int64_t>(avail) == size;
        if (!atEnd && avail < 4) throw FileError("the source is shorter than its size");
        // A byte before the limit has the three after it at hand, or is near the end of the source.
        const std::size_t limit = atEnd ? avail : avail - 3;

        const auto copyOut = [&](std::size_t until) {
            CopyWild(to, data + copyFrom, until - copyFrom);
            to += until - copyFrom;
            copyFrom = until;
        };
        const auto closeText = [&](std::size_t at) {
            copyOut(at);
            put(close);
            phase = Phase::Skip;
        };
        // Begins the paragraph at `at`. Returns where scanning goes on when a run of empty
        // paragraphs was passed over at once, else kNone.
        const auto begin = [&](std::size_t at) -> std::size_t {
            resume = at;
            if (at >= limit) {  // its first byte is not decided yet, or the source ends here
                phase = Phase::Start;
                start = at;
                return kNone;
            }
            std::size_t jump = kNone;
            if (skipEmptyRuns && at + 4 <= limit && Word4(data + at) == kSeparatorWord) {
                while (at + 16 <= limit && Word8(data + at) == kCrLfWord &&
                       Word8(data + at + 8) == kCrLfWord) {
                    if (end - to < static_cast<std::ptrdiff_t>(kBlockRoom)) newRoom();
                    std::memcpy(to, emptyParagraphs.data(), emptyParagraphs.size());
                    to += 4 * emptyParagraph;
                    at += 16;
                }
                while (at + 4 <= limit && Word4(data + at) == kSeparatorWord) {
                    if (end - to < static_cast<std::ptrdiff_t>(kBlockRoom)) newRoom();
                    std::memcpy(to, emptyParagraphs.data(), 32);
                    to += emptyParagraph;
                    at += 4;
                }
                jump = at;
                resume = at;
                if (at >= limit) {
                    phase = Phase::Start;
                    start = at;
                    return jump;
                }
            }
            if (rules.paragraphs && data[at] == '\0') {  // no text: no markup either
                phase = Phase::Skip;
                return jump;
            }
            put(open);
            phase = Phase::Text;
            copyFrom = at;
            lineStart = at;
            return jump;
        };

        std::size_t c = 0;             // the block being looked at begins here
        std::uint64_t carry = second;  // the block's first byte is a second byte
        std::uint64_t secondAtLimit = second;
        bool finished = false;
        if (phase == Phase::Start) {
            const std::size_t jump = begin(start);
            if (jump != kNone) {
                c = jump;
                carry = 0;
                secondAtLimit = 0;
            }
        }
        while (c < limit) {
            const std::size_t pending = phase == Phase::Text && c > copyFrom ? c - copyFrom : 0;
            if (end - to < static_cast<std::ptrdiff_t>(pending + kBlockRoom)) {
                // Text before the block is copied out now, in parts that fit the room.
                while (phase == Phase::Text && copyFrom < c) {
                    if (end - to < static_cast<std::ptrdiff_t>(2 * kBlockRoom)) newRoom();
                    const std::size_t part =
                        std::min(c - copyFrom, static_cast<std::size_t>(end - to) - kBlockRoom);
                    copyOut(copyFrom + part);
                }
                if (end - to < static_cast<std::ptrdiff_t>(kBlockRoom)) newRoom();
            }

            const scan::Masks m = Scan::Classify(data + c);
            // Line breaks and separators that begin in the block may end in the three bytes after it.
            const std::uint32_t next = Word4(data + c + kBlock);
            const auto nextIs = [next](unsigned k, char byte) -> std::uint64_t {
                return ((next >> (8 * k)) & 0xFF) == static_cast<unsigned char>(byte) ? 1 : 0;
            };
            const std::uint64_t lfAfter1 = (m.lf >> 1) | nextIs(0, '\n') << 63;
            std::uint64_t crLf = m.cr & lfAfter1;
            std::uint64_t separators = 0;
            if (rules.paragraphs) {
                const std::uint64_t crAfter2 = (m.cr >> 2) | nextIs(0, '\r') << 62 | nextIs(1, '\r') << 63;
                const std::uint64_t lfAfter3 =
                    (m.lf >> 3) | nextIs(0, '\n') << 61 | nextIs(1, '\n') << 62 | nextIs(2, '\n') << 63;
                separators = crLf & crAfter2 & lfAfter3;
            }
            if (atEnd && c + kBlock + 3 > avail) {
                // Bytes past the end are no part of the source: a window reaching there never matches.
                const std::size_t left = avail - c;
                crLf &= Below(left - 1);
                separators &= left >= 3 ? Below(left - 3) : 0;
            }
            const std::size_t left = limit - c;
            const std::uint64_t valid = Below(left);
            std::uint64_t breaks = 0;
            if (rules.tagBr) {
                const std::uint64_t seconds = scan::SecondBytes(m.lead, carry);
                breaks = crLf & ~seconds;
                if (left < kBlock)
                    secondAtLimit = (seconds >> left) & 1;
                else if (left == kBlock)
                    secondAtLimit = carry;
            }
            const std::uint64_t zeros = rules.paragraphs ? m.zero : 0;
            const std::uint64_t all = (breaks | separators | zeros) & valid;
            separators &= valid;
            std::uint64_t events =
                (phase == Phase::Skip ? separators : all) & From(resume > c ? resume - c : 0);
            std::size_t jumpTo = kNone;

            while (events != 0) {
                const auto j = static_cast<std::size_t>(std::countr_zero(events));
                const std::size_t i = c + j;
                const std::uint64_t bit = std::uint64_t{1} << j;
                events &= events - 1;
                if (phase == Phase::Text) {
                    if ((zeros & bit) != 0) {  // the text ends at its first 0x00 byte
                        closeText(i);
                        events &= separators;
                        continue;
                    }
                    if ((breaks & bit) != 0) {
                        bool mark = true;  // an empty line always is
                        if (i != lineStart) {
                            const char last = i > 0 ? data[i - 1] : before;
                            const bool textEnds = (separators & bit) != 0 || i + 2 == avail ||
                                                  (rules.paragraphs && data[i + 2] == '\0');
                            const bool tagNext = textEnds ? rules.tagP : data[i + 2] == '<';
                            mark = last != '>' && !tagNext;
                        }
                        if (mark) {
                            copyOut(i);
                            put(kBr);
                        }
                        lineStart = i + 2;
                    }
                    if ((separators & bit) == 0) continue;
                    closeText(i + 2);  // the paragraph keeps the separator's first CR LF
                }
                // A separator at i ends the paragraph.
                if (!rules.wholeBody) {
                    offset = pos + static_cast<std::int64_t>(i + 4);
                    finished = true;
                    break;
                }
                const std::size_t jump = begin(i + 4);
                if (jump != kNone) {
                    jumpTo = jump;
                    break;
                }
                events = (phase == Phase::Skip ? separators : all) & From(i + 4 - c);
            }
            if (finished) break;
            if (jumpTo != kNone) {
                // After a run of empty paragraphs: the byte before is a LF, so no second byte.
                c = jumpTo;
                carry = 0;
                secondAtLimit = 0;
                continue;
            }
            c += kBlock;
        }
        if (finished) break;
        if (atEnd) {
            if (phase == Phase::Text) closeText(avail);
            offset = size + 1;
            break;
        }
        // Everything before the limit is done: the next piece begins there.
        if (phase == Phase::Text) {
            copyOut(limit);
            copyFrom = 0;
            lineStart = lineStart != kNone && lineStart >= limit ? lineStart - limit : kNone;
        }
        if (phase == Phase::Start) start -= limit;
        resume = resume > limit ? resume - limit : 0;
        before = data[limit - 1];
        second = secondAtLimit;
        pos += static_cast<std::int64_t>(limit);
    }
    sink.Extend(to);
    sink.FlushIfFull();
}

// The loop for each path, with every call in it inlined: the AVX2 one is compiled for AVX2 as a
// whole, and none pays a call per line or per paragraph.
#ifdef __GNUC__
#define KOVRIN_FLATTEN __attribute__((flatten))
#else
#define KOVRIN_FLATTEN
#endif

template <class Source>
KOVRIN_FLATTEN void MarkLoopPortable(Source& source, std::int64_t& offset, std::int64_t size, Rules rules,
                                     ByteSink& sink) {
    MarkLoop<scan::PortableScan>(source, offset, size, rules, sink);
}

#ifdef KOVRIN_SCAN_SSE2
template <class Source>
KOVRIN_FLATTEN void MarkLoopSse2(Source& source, std::int64_t& offset, std::int64_t size, Rules rules,
                                 ByteSink& sink) {
    MarkLoop<scan::Sse2Scan>(source, offset, size, rules, sink);
}
#endif

#ifdef KOVRIN_SCAN_AVX2
template <class Source>
KOVRIN_AVX2_FUNCTION KOVRIN_FLATTEN void MarkLoopAvx2(Source& source, std::int64_t& offset, std::int64_t size,
                                                      Rules rules, ByteSink& sink) {
    MarkLoop<scan::Avx2Scan>(source, offset, size, rules, sink);
}
#endif

template <class Source>
void Mark(Source& source, std::int64_t& offset, std::int64_t size, Rules rules, ByteSink& sink) {
    switch (scan::Active()) {
        case scan::Path::Avx2:
#ifdef KOVRIN_SCAN_AVX2
            MarkLoopAvx2(source, offset, size, rules, sink);
            return;
#else
            break;
#endif
        case scan::Path::Sse2:
#ifdef KOVRIN_SCAN_SSE2
            MarkLoopSse2(source, offset, size, rules, sink);
            return;
#else
            break;
#endif
        case scan::Path::Portable:
            break;
    }
    MarkLoopPortable(source, offset, size, rules, sink);
}

}  // namespace

void MarkParagraphs(SourceReader& source, std::int64_t& offset, std::int64_t size, ParagraphMarkup markup,
                    ByteSink& sink) {
    Mark(source, offset, size, Rules{markup.tagP, markup.tagBr, true, markup.wholeBody}, sink);
}

void MarkLineBreaks(std::string_view text, ByteSink& sink) {
    PaddedText padded(text);
    std::int64_t offset = 0;
    Mark(padded, offset, padded.Size(), Rules{false, true, false, true}, sink);
}

}  // namespace kovrin
