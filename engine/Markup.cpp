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
#include "engine/TextStage.h"

namespace kovrin {

namespace {

using scan::kBlock;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Room asked of the sink at a time, always the same, so that a sink's buffer grows once; a block's
// work never needs more than kBlockRoom of it, wild stores past the end of what is kept included.
constexpr std::size_t kRoom = std::size_t{64} << 10;
constexpr std::size_t kBlockRoom = 1024;

// A fixed text, padded so that one eight-byte store writes it.
struct Literal {
    std::array<char, 8> bytes;
    std::size_t size;
};

constexpr Literal MakeLiteral(std::string_view text, std::string_view more = {}) {
    Literal literal{{}, text.size() + more.size()};
    for (std::size_t i = 0; i < text.size(); ++i) literal.bytes[i] = text[i];
    for (std::size_t i = 0; i < more.size(); ++i) literal.bytes[text.size() + i] = more[i];
    return literal;
}

constexpr Literal kNothing = MakeLiteral("");
constexpr Literal kBr = MakeLiteral("<br>");

template <class Word>
Word Load(const char* at) {
    Word word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// A word of `bytes` over and over.
template <class Word>
constexpr Word Repeated(std::string_view bytes) {
    std::array<char, sizeof(Word)> word{};
    for (std::size_t i = 0; i < word.size(); ++i) word[i] = bytes[i % bytes.size()];
    return std::bit_cast<Word>(word);
}

// What the markup makes of a line end: its bytes, the tags that end with it, and the paragraph
// separator (two line ends in a row), compared a word at a time.
template <LineEnd kEnd>
struct Ends {
    static constexpr std::string_view kBytes = kEnd == LineEnd::CrLf ? "\r\n"
                                               : kEnd == LineEnd::Lf ? "\n"
                                                                     : "\r";
    static constexpr std::size_t kLength = kBytes.size();
    static constexpr std::size_t kSeparator = 2 * kLength;
    static constexpr Literal kOpen = MakeLiteral("<p>", kBytes);
    static constexpr Literal kClose = MakeLiteral("</p>", kBytes);

    static bool IsSeparator(const char* at) {
        if constexpr (kLength == 2) {
            return Load<std::uint32_t>(at) == Repeated<std::uint32_t>(kBytes);
        } else {
            return Load<std::uint16_t>(at) == Repeated<std::uint16_t>(kBytes);
        }
    }

    // Whether four separators in a row begin at `at`.
    static bool AreFourSeparators(const char* at) {
        constexpr auto kWord = Repeated<std::uint64_t>(kBytes);
        if constexpr (kLength == 2) {
            return Load<std::uint64_t>(at) == kWord && Load<std::uint64_t>(at + 8) == kWord;
        } else {
            return Load<std::uint64_t>(at) == kWord;
        }
    }
};

// The bits of a block below position `n`, and those from it on.
std::uint64_t Below(std::size_t n) {
    return n >= kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}
std::uint64_t From(std::size_t n) {
    return ~Below(n);
}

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

// The options of a text marked as one line break after another, without paragraphs.
const ConversionOptions& NoParagraphs() {
    static const ConversionOptions options = [] {
        ConversionOptions plain;
        plain.tagP = false;
        return plain;
    }();
    return options;
}

enum class Phase : unsigned char {
    Start,  // a paragraph begins at `start`, not yet looked at
    Text,   // in a paragraph's text
    Skip,   // the text has ended (at its first 0x00 byte): on to the separator
};

// The paragraphs of `source` from `offset` on, marked up, into `sink`.
//
// Each block of 64 bytes is classified at once into bit masks (line ends, lead-range bytes, 0x00,
// "<" and ">"), from which whole-block bit arithmetic finds the line breaks, the separators and
// which line breaks get a mark; only marks, separators and 0x00 bytes are then visited one by one.
// Text is copied a block at a time to where it goes in the output, and again from a mark on after
// each mark put in. The source comes in pieces; a piece's last three bytes wait for the next one,
// so that a separator is always seen whole.
//
// kEnd: the line end. kShiftJis: a line end whose first byte is a second byte of a double-byte
// character is no line break; else every one is. kParagraphs: separators end paragraphs and 0x00
// cuts their text; else the source is one text, as InsertBr takes it. kTagBr: line breaks are
// marked. kStage: the text goes through `stage` instead of being copied; the line breaks are
// still decided on the text as the source holds it, where with options.escape its "<" and ">" are
// no tags.
template <class Scan, LineEnd kEnd, bool kShiftJis, bool kParagraphs, bool kTagBr, bool kStage, class Source>
void MarkLoop(Source& source, std::int64_t& offset, const std::int64_t size, const ConversionOptions& options,
              const Extent extent, ByteSink& sink, TextStage* const stage) {
    if (offset > size) return;
    using E = Ends<kEnd>;
    constexpr std::size_t kLength = E::kLength;
    constexpr std::size_t kSeparator = E::kSeparator;
    // The bits of a block's line ends whose next line begins in the next block move down by this.
    constexpr std::size_t kCarry = kBlock - kLength;
    // Held apart from the options: the sink's stores could change them for all the compiler knows.
    const bool tagP = options.tagP;
    const bool wholeBody = extent == Extent::WholeBody;
    const Literal open = tagP ? E::kOpen : kNothing;
    const Literal close = tagP ? E::kClose : kNothing;
    // A paragraph that is one empty line, as a run of line ends makes them, four times in a row.
    std::array<char, 96> emptyParagraphs{};
    std::size_t emptyParagraph = 0;
    for (const std::string_view part : {std::string_view(open.bytes.data(), open.size),
                                        kTagBr ? std::string_view("<br>") : std::string_view(), E::kBytes,
                                        std::string_view(close.bytes.data(), close.size)}) {
        if (!part.empty()) std::memcpy(emptyParagraphs.data() + emptyParagraph, part.data(), part.size());
        emptyParagraph += part.size();
    }
    for (std::size_t i = 1; i < 4; ++i)
        std::memcpy(emptyParagraphs.data() + i * emptyParagraph, emptyParagraphs.data(), emptyParagraph);
    const bool skipEmptyRuns = kParagraphs && wholeBody;
    // A line break followed by the end of the text is followed by "</p>" with p on.
    const std::uint64_t tagAtTextEnd = tagP ? ~std::uint64_t{0} : 0;
    const bool userTags = !kStage || !options.escape;
    const auto classify = [&](const char* at) {
        scan::Masks masks = Scan::template Classify<kEnd, kShiftJis>(at);
        if constexpr (kStage) {
            if (!userTags) masks.lt = masks.gt = 0;
        }
        return masks;
    };
    const auto copyBlock = [](char* to, const char* from) {
        if constexpr (!kStage) Scan::CopyBlock(to, from);
    };

    Phase phase = Phase::Start;
    std::size_t start = 0;     // Start: where the paragraph begins, in the piece
    std::size_t copyFrom = 0;  // Text: the byte of the piece that goes to `to`
    std::size_t resume = 0;    // everything before this is done with
    std::int64_t pos = offset;
    // What the bytes before the piece leave to its first bytes: the first byte is a second byte
    // (bit 0), the first two bytes begin lines (bits 0 and 1), the byte before is ">" (bit 0).
    std::uint64_t secondIn = 0;
    std::uint64_t lineStartsIn = 1;  // the text's first line begins at its first byte
    std::uint64_t tagEndIn = 0;

    // The output ends at `to`, or in the text at `to` + (position - copyFrom): the text up to the
    // block being looked at is there already.
    char* to = sink.Room(kRoom);
    char* end = to + kRoom;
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
        if (!atEnd && avail < 4) throw FileError(FileFailure{FileStep::ReadSource, FileRefusal::Shrank});
        // A byte before the limit has the three after it at hand, or is near the end of the source.
        const std::size_t limit = atEnd ? avail : avail - 3;

        // The text up to `at` goes on after what the output holds; `finish`: markup follows it.
        const auto passText = [&](std::size_t at, bool finish) {
            if constexpr (kStage) {
                sink.Extend(to);
                stage->Write(std::string_view(data + copyFrom, at - copyFrom), sink, true);
                if (finish) stage->Finish(sink);
                to = sink.Room(kRoom);
                end = to + kRoom;
            } else {
                to += at - copyFrom;
            }
            copyFrom = at;
        };
        // Hands the sink what is made up to the block at `c` and takes new room.
        const auto newRoom = [&](std::size_t c) {
            if (phase == Phase::Text && c > copyFrom) passText(c, false);
            sink.Extend(to);
            sink.FlushIfFull();
            to = sink.Room(kRoom);
            end = to + kRoom;
        };
        // The text goes on from `at` after what the output holds.
        const auto moveText = [&](std::size_t at) { passText(at, true); };
        const auto closeText = [&](std::size_t at) {
            moveText(at);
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
            if (skipEmptyRuns && data[at] == E::kBytes[0] && at + kSeparator <= limit &&
                E::IsSeparator(data + at)) {
                while (at + 4 * kSeparator <= limit && E::AreFourSeparators(data + at)) {
                    if (end - to < static_cast<std::ptrdiff_t>(kBlockRoom)) newRoom(0);
                    std::memcpy(to, emptyParagraphs.data(), emptyParagraphs.size());
                    to += 4 * emptyParagraph;
                    at += 4 * kSeparator;
                }
                while (at + kSeparator <= limit && E::IsSeparator(data + at)) {
                    if (end - to < static_cast<std::ptrdiff_t>(kBlockRoom)) newRoom(0);
                    std::memcpy(to, emptyParagraphs.data(), 32);
                    to += emptyParagraph;
                    at += kSeparator;
                }
                jump = at;
                resume = at;
                if (at >= limit) {
                    phase = Phase::Start;
                    start = at;
                    return jump;
                }
            }
            if (kParagraphs && data[at] == '\0') {  // no text: no markup either
                phase = Phase::Skip;
                return jump;
            }
            if constexpr (kStage) stage->StartParagraph();
            put(open);
            phase = Phase::Text;
            copyFrom = at;
            copyBlock(to, data + at);
            return jump;
        };

        std::size_t c = 0;  // the block being looked at begins here
        std::uint64_t second = secondIn;
        std::uint64_t lineStarts = lineStartsIn;
        std::uint64_t tagEnd = tagEndIn;
        // What the limit's bytes get from before them, once the block that holds the limit is seen.
        std::uint64_t secondAtLimit = 0;
        std::uint64_t lineStartsAtLimit = 0;
        bool finished = false;
        if (phase == Phase::Start) {
            const std::size_t jump = begin(start);
            if (jump != kNone) {
                // After a run of empty paragraphs: the byte before ends a line end.
                c = jump;
                second = 0;
                lineStarts = 1;
                tagEnd = 0;
                lineStartsAtLimit = 1;
            }
        }
        scan::Masks m{};
        if (c < limit) m = classify(data + c);
        while (c < limit) {
            if constexpr (kTagBr) {
                // Whole blocks inside the text that hold nothing but line breaks, the common case,
                // take this shorter way; the first block that holds more leaves it undone.
                // (Nothing here moves copyFrom past the block or changes the phase or resume.)
                const bool inText = phase == Phase::Text && c >= copyFrom && c >= resume;
                while (inText && c + kBlock + 4 <= limit) {
                    if (kParagraphs && (m.zero | (m.lineEnds & m.lineEnds >> kLength)) != 0) break;
                    const scan::Masks next = classify(data + c + kBlock);
                    if (kParagraphs && (m.lineEnds & (m.lineEnds >> kLength | next.lineEnds << kCarry)) != 0)
                        break;
                    if (end - to < static_cast<std::ptrdiff_t>(c - copyFrom + kBlockRoom)) newRoom(c);
                    copyBlock(to + (c - copyFrom), data + c);
                    std::uint64_t breaks = m.lineEnds;
                    if constexpr (kShiftJis) breaks &= ~scan::SecondBytes(m.lead, second);
                    const std::uint64_t textEnds = kParagraphs ? next.zero << kCarry : 0;
                    const std::uint64_t tagAfter =
                        (textEnds & tagAtTextEnd) | (~textEnds & (m.lt >> kLength | next.lt << kCarry));
                    std::uint64_t marks =
                        breaks & (breaks << kLength | lineStarts | (~(m.gt << 1 | tagEnd) & ~tagAfter));
                    lineStarts = breaks >> kCarry;
                    tagEnd = m.gt >> 63;
                    while (marks != 0) {
                        const std::size_t i = c + static_cast<std::size_t>(std::countr_zero(marks));
                        marks &= marks - 1;
                        moveText(i);
                        put(kBr);
                        copyBlock(to, data + i);
                    }
                    m = next;
                    c += kBlock;
                }
            }
            const std::ptrdiff_t ahead =
                phase == Phase::Text ? static_cast<std::ptrdiff_t>(c) - static_cast<std::ptrdiff_t>(copyFrom)
                                     : 0;
            if (end - to < ahead + static_cast<std::ptrdiff_t>(kBlockRoom)) newRoom(c);
            if (phase == Phase::Text) {
                const std::size_t from = std::max(c, copyFrom);
                copyBlock(to + (from - copyFrom), data + from);
            }

            // Line breaks, separators and text ends that begin in the block may end in the next one.
            const scan::Masks next = classify(data + c + kBlock);
            std::uint64_t lineEnds = m.lineEnds;
            std::uint64_t separators =
                kParagraphs ? lineEnds & (lineEnds >> kLength | next.lineEnds << kCarry) : 0;
            std::uint64_t lastBreakEnd = 0;
            if (atEnd && c + kBlock + 3 > avail) {
                // Bytes past the end are no part of the source (the reader leaves whatever an
                // earlier read put there): a window reaching there never matches, and a line
                // break just before the end is followed by the text's end.
                const std::size_t rest = avail - c;
                lineEnds &= Below(rest + 1 - kLength);
                separators &= rest >= kSeparator - 1 ? Below(rest + 1 - kSeparator) : 0;
                if (rest >= kLength && rest - kLength < kBlock)
                    lastBreakEnd = std::uint64_t{1} << (rest - kLength);
            }
            // Only from separators inside the source: one that a byte past the end would complete
            // must not take the mark from a line break.
            const std::uint64_t textEnds =
                (kParagraphs ? separators | m.zero >> kLength | next.zero << kCarry : 0) | lastBreakEnd;
            const std::size_t left = limit - c;
            const std::uint64_t valid = Below(left);
            std::uint64_t marks = 0;
            if constexpr (kTagBr) {
                // A line end is a line break unless the Shift_JIS rule holds and its first byte is
                // a second byte; an empty line always gets a mark, any other line unless it ends
                // in ">" or the next begins with "<" (the end of the text counting as "<" with p
                // on).
                std::uint64_t seconds = 0;
                if constexpr (kShiftJis) seconds = scan::SecondBytes(m.lead, second);
                const std::uint64_t breaks = lineEnds & ~seconds;
                const std::uint64_t starts = breaks << kLength | lineStarts;
                const std::uint64_t tagBefore = m.gt << 1 | tagEnd;
                const std::uint64_t tagAfter =
                    (textEnds & tagAtTextEnd) | (~textEnds & (m.lt >> kLength | next.lt << kCarry));
                marks = breaks & (starts | (~tagBefore & ~tagAfter));
                if (left <= kBlock) {
                    secondAtLimit = left == kBlock ? second : (seconds >> left) & 1;
                    const std::uint64_t atLimit =
                        left == kBlock ? (breaks >> kCarry) & 1 : (starts >> left) & 1;
                    // A line end of two bytes that begins just before the limit begins a line
                    // after it.
                    lineStartsAtLimit = atLimit;
                    if constexpr (kLength == 2) lineStartsAtLimit |= ((breaks >> (left - 1)) & 1) << 1;
                }
                lineStarts = breaks >> kCarry;
                tagEnd = m.gt >> 63;
            }
            const std::uint64_t zeros = kParagraphs ? m.zero : 0;
            const std::uint64_t all = (marks | separators | zeros) & valid;
            separators &= valid;
            std::uint64_t events = phase == Phase::Skip ? separators : all;
            if (resume > c) events &= From(resume - c);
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
                    if ((marks & bit) != 0) {
                        moveText(i);
                        put(kBr);
                        copyBlock(to, data + i);
                    }
                    if ((separators & bit) == 0) continue;
                    closeText(i + kLength);  // the paragraph keeps the separator's first line end
                }
                // A separator at i ends the paragraph.
                if (!wholeBody) {
                    offset = pos + static_cast<std::int64_t>(i + kSeparator);
                    finished = true;
                    break;
                }
                const std::size_t jump = begin(i + kSeparator);
                if (jump != kNone) {
                    jumpTo = jump;
                    break;
                }
                // On after the separator (the bits from j + kSeparator on, in two shifts of less
                // than 64).
                events = (phase == Phase::Skip ? separators : all) & ((~std::uint64_t{0} << j) << kSeparator);
            }
            if (finished) break;
            if (jumpTo != kNone) {
                // After a run of empty paragraphs: the byte before ends a line end.
                c = jumpTo;
                second = 0;
                lineStarts = 1;
                tagEnd = 0;
                secondAtLimit = 0;
                lineStartsAtLimit = 1;
                if (c < limit) m = classify(data + c);
                continue;
            }
            m = next;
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
            passText(limit, false);
            copyFrom = 0;
        }
        if (phase == Phase::Start) start -= limit;
        resume = resume > limit ? resume - limit : 0;
        secondIn = secondAtLimit;
        lineStartsIn = lineStartsAtLimit;
        tagEndIn = userTags && data[limit - 1] == '>' ? 1 : 0;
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

template <LineEnd kEnd, bool kShiftJis, bool kParagraphs, bool kTagBr, bool kStage, class Source>
KOVRIN_FLATTEN void MarkPortable(Source& source, std::int64_t& offset, std::int64_t size,
                                 const ConversionOptions& options, Extent extent, ByteSink& sink,
                                 TextStage* stage) {
    MarkLoop<scan::PortableScan, kEnd, kShiftJis, kParagraphs, kTagBr, kStage>(source, offset, size, options,
                                                                               extent, sink, stage);
}

#ifdef KOVRIN_SCAN_SSE2
template <LineEnd kEnd, bool kShiftJis, bool kParagraphs, bool kTagBr, bool kStage, class Source>
KOVRIN_FLATTEN void MarkSse2(Source& source, std::int64_t& offset, std::int64_t size,
                             const ConversionOptions& options, Extent extent, ByteSink& sink,
                             TextStage* stage) {
    MarkLoop<scan::Sse2Scan, kEnd, kShiftJis, kParagraphs, kTagBr, kStage>(source, offset, size, options,
                                                                           extent, sink, stage);
}
#endif

#ifdef KOVRIN_SCAN_AVX2
template <LineEnd kEnd, bool kShiftJis, bool kParagraphs, bool kTagBr, bool kStage, class Source>
KOVRIN_AVX2_FUNCTION KOVRIN_FLATTEN void MarkAvx2(Source& source, std::int64_t& offset, std::int64_t size,
                                                  const ConversionOptions& options, Extent extent,
                                                  ByteSink& sink, TextStage* stage) {
    MarkLoop<scan::Avx2Scan, kEnd, kShiftJis, kParagraphs, kTagBr, kStage>(source, offset, size, options,
                                                                           extent, sink, stage);
}
#endif

template <LineEnd kEnd, bool kShiftJis, bool kParagraphs, bool kTagBr, bool kStage, class Source>
void Mark(Source& source, std::int64_t& offset, std::int64_t size, const ConversionOptions& options,
          Extent extent, ByteSink& sink, TextStage* stage) {
    switch (scan::Active()) {
        case scan::Path::Avx2:
#ifdef KOVRIN_SCAN_AVX2
            MarkAvx2<kEnd, kShiftJis, kParagraphs, kTagBr, kStage>(source, offset, size, options, extent,
                                                                   sink, stage);
            return;
#else
            break;
#endif
        case scan::Path::Sse2:
#ifdef KOVRIN_SCAN_SSE2
            MarkSse2<kEnd, kShiftJis, kParagraphs, kTagBr, kStage>(source, offset, size, options, extent,
                                                                   sink, stage);
            return;
#else
            break;
#endif
        case scan::Path::Portable:
            break;
    }
    MarkPortable<kEnd, kShiftJis, kParagraphs, kTagBr, kStage>(source, offset, size, options, extent, sink,
                                                               stage);
}

// The loop for the layout's rule; without br marks the rule does not matter, and one loop serves.
template <LineEnd kEnd, bool kParagraphs, bool kTagBr, bool kStage, class Source>
void MarkWithRule(const TextLayout& layout, Source& source, std::int64_t& offset, std::int64_t size,
                  const ConversionOptions& options, Extent extent, ByteSink& sink, TextStage* stage) {
    if constexpr (kTagBr) {
        if (layout.rule == BreakRule::ShiftJis) {
            Mark<kEnd, true, kParagraphs, kTagBr, kStage>(source, offset, size, options, extent, sink, stage);
            return;
        }
    }
    Mark<kEnd, false, kParagraphs, kTagBr, kStage>(source, offset, size, options, extent, sink, stage);
}

// The loop for the layout's line end and rule.
template <bool kParagraphs, bool kTagBr, bool kStage, class Source>
void MarkIn(const TextLayout& layout, Source& source, std::int64_t& offset, std::int64_t size,
            const ConversionOptions& options, Extent extent, ByteSink& sink, TextStage* stage) {
    switch (layout.lineEnd) {
        case LineEnd::Lf:
            MarkWithRule<LineEnd::Lf, kParagraphs, kTagBr, kStage>(layout, source, offset, size, options,
                                                                   extent, sink, stage);
            return;
        case LineEnd::Cr:
            MarkWithRule<LineEnd::Cr, kParagraphs, kTagBr, kStage>(layout, source, offset, size, options,
                                                                   extent, sink, stage);
            return;
        case LineEnd::CrLf:
            break;
    }
    MarkWithRule<LineEnd::CrLf, kParagraphs, kTagBr, kStage>(layout, source, offset, size, options, extent,
                                                             sink, stage);
}

}  // namespace

void MarkParagraphs(SourceReader& source, std::int64_t& offset, std::int64_t size,
                    const ConversionOptions& options, const TextLayout& layout, Extent extent,
                    ByteSink& sink) {
    if (TextStage::Wanted(options)) {
        // Off, the stage is not even made: the plain loops stay as they are.
        TextStage stage(options, layout.encoding);
        if (options.tagBr) {
            MarkIn<true, true, true>(layout, source, offset, size, options, extent, sink, &stage);
        } else {
            MarkIn<true, false, true>(layout, source, offset, size, options, extent, sink, &stage);
        }
    } else if (options.tagBr) {
        MarkIn<true, true, false>(layout, source, offset, size, options, extent, sink, nullptr);
    } else {
        MarkIn<true, false, false>(layout, source, offset, size, options, extent, sink, nullptr);
    }
}

void MarkLineBreaks(std::string_view text, ByteSink& sink) {
    PaddedText padded(text);
    std::int64_t offset = 0;
    Mark<LineEnd::CrLf, true, false, true, false>(padded, offset, padded.Size(), NoParagraphs(),
                                                  Extent::WholeBody, sink, nullptr);
}

}  // namespace kovrin
