#include "engine/TextStage.h"

#include <algorithm>
#include <cstdint>

#include "engine/ByteScan.h"
#include "engine/ByteSink.h"

namespace kovrin {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Bytes of the next piece taken to settle what the carried ones left open: more than the longest
// address or ruby.
constexpr std::size_t kLookahead = 4 * TextStage::kMaxAddress;

enum class Kind : std::uint8_t {
    Other,  // a character the rules do not look at
    Ascii,  // a one-byte ASCII character
    Kanji,  // a character a ruby's base can be a run of
    Bar,    // ｜
    Open,   // 《
    Close,  // 》
    Shift,  // an ISO-2022-JP escape sequence
};

struct Char {
    std::size_t size;  // 0: cut off by the end of the bytes at hand
    Kind kind;
};

bool Between(unsigned b, unsigned low, unsigned high) {
    return b >= low && b <= high;
}

// A character of code page 932 / Shift_JIS: a lead byte with a byte of the trail range after it is
// one character; a lead byte without one is a character of its own.
Char ShiftJisChar(const unsigned char* d, std::size_t i, std::size_t n, bool final) {
    const unsigned b = d[i];
    if (b < 0x80) return {1, Kind::Ascii};
    if (!Between(b, 0x81, 0x9F) && !Between(b, 0xE0, 0xFC)) return {1, Kind::Other};
    if (i + 1 >= n) return {final ? std::size_t{1} : 0, Kind::Other};
    const unsigned t = d[i + 1];
    if (!Between(t, 0x40, 0x7E) && !Between(t, 0x80, 0xFC)) return {1, Kind::Other};
    switch (b << 8 | t) {
        case 0x8162:
            return {2, Kind::Bar};
        case 0x8173:
            return {2, Kind::Open};
        case 0x8174:
            return {2, Kind::Close};
        case 0x8157:  // 仝
        case 0x8158:  // 々
        case 0x8159:  // 〆
        case 0x815A:  // 〇
        case 0x8396:  // ヶ
            return {2, Kind::Kanji};
        default:
            break;
    }
    const bool kanji = Between(b, 0x88, 0x9F) || Between(b, 0xE0, 0xEA) || Between(b, 0xFA, 0xFC);
    return {2, kanji ? Kind::Kanji : Kind::Other};
}

// What a JIS X 0208 character is, by its row and cell bytes (0x21-0x7E each), as EUC-JP (with the
// high bits set) and ISO-2022-JP's two-byte mode (as they stand) both write it.
Kind JisKind(unsigned row, unsigned cell) {
    switch (row << 8 | cell) {
        case 0x2143:  // ｜
            return Kind::Bar;
        case 0x2154:  // 《
            return Kind::Open;
        case 0x2155:  // 》
            return Kind::Close;
        case 0x2138:  // 仝
        case 0x2139:  // 々
        case 0x213A:  // 〆
        case 0x213B:  // 〇
        case 0x2576:  // ヶ
            return Kind::Kanji;
        default:
            break;
    }
    return Between(row, 0x30, 0x74) ? Kind::Kanji : Kind::Other;
}

Char EucJpChar(const unsigned char* d, std::size_t i, std::size_t n, bool final) {
    const unsigned b = d[i];
    if (b < 0x80) return {1, Kind::Ascii};
    const std::size_t size = b == 0x8F ? 3 : 2;
    if (b != 0x8E && b != 0x8F && !Between(b, 0xA1, 0xFE)) return {1, Kind::Other};
    for (std::size_t k = 1; k < size; ++k) {
        if (i + k >= n) return {final ? std::size_t{1} : 0, Kind::Other};
        if (!Between(d[i + k], 0xA1, 0xFE)) return {1, Kind::Other};
    }
    if (b == 0x8E) return {2, Kind::Other};
    if (b == 0x8F) return {3, d[i + 1] >= 0xB0 ? Kind::Kanji : Kind::Other};
    return {2, JisKind(b & 0x7F, d[i + 1] & 0x7FU)};
}

Kind KindOfCodePoint(std::uint32_t c) {
    switch (c) {
        case 0xFF5C:
            return Kind::Bar;
        case 0x300A:
            return Kind::Open;
        case 0x300B:
            return Kind::Close;
        case 0x3005:
        case 0x3006:
        case 0x3007:
        case 0x30F6:
            return Kind::Kanji;
        default:
            break;
    }
    const bool kanji = Between(c, 0x4E00, 0x9FFF) || Between(c, 0x3400, 0x4DBF) ||
                       Between(c, 0xF900, 0xFAFF) || Between(c, 0x20000, 0x3FFFF);
    return kanji ? Kind::Kanji : Kind::Other;
}

Char Utf8Char(const unsigned char* d, std::size_t i, std::size_t n, bool final) {
    const unsigned b = d[i];
    if (b < 0x80) return {1, Kind::Ascii};
    std::size_t size = 0;
    std::uint32_t c = 0;
    if (Between(b, 0xC2, 0xDF)) {
        size = 2;
        c = b & 0x1F;
    } else if (Between(b, 0xE0, 0xEF)) {
        size = 3;
        c = b & 0x0F;
    } else if (Between(b, 0xF0, 0xF4)) {
        size = 4;
        c = b & 0x07;
    } else {
        return {1, Kind::Other};
    }
    for (std::size_t k = 1; k < size; ++k) {
        if (i + k >= n) return {final ? std::size_t{1} : 0, Kind::Other};
        if (!Between(d[i + k], 0x80, 0xBF)) return {1, Kind::Other};
        c = c << 6 | (d[i + k] & 0x3Fu);
    }
    // An overlong form is no character the rules name.
    const bool overlong = (size == 3 && c < 0x800) || (size == 4 && c < 0x10000);
    return {size, overlong ? Kind::Other : KindOfCodePoint(c)};
}

bool IsAddressChar(unsigned char b) {
    if (Between(b, 'a', 'z') || Between(b, 'A', 'Z') || Between(b, '0', '9')) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(b)) != std::string_view::npos;
}

// Moves `i` over the characters from `i` on that no rule looks at (the ASCII ones `quiet` names, and
// the others but bars, 《 and what is cut off), keeping the run of kanji that ends there, and
// returns where the next character that may matter begins.
template <Char (*kDecode)(const unsigned char*, std::size_t, std::size_t, bool)>
std::size_t Skip(const unsigned char* d, std::size_t i, std::size_t n, bool final, const bool (&quiet)[128],
                 bool ruby, std::size_t& runStart, bool& dead, std::size_t maxRun) {
    while (i < n) {
        const unsigned b = d[i];
        if (b < 0x80) {
            if (!quiet[b]) return i;
            runStart = kNone;
            dead = false;
            ++i;
            continue;
        }
        const Char c = kDecode(d, i, n, final);
        if (c.size == 0) return i;
        if (c.kind == Kind::Kanji) {
            if (ruby) {
                if (runStart == kNone && !dead) runStart = i;
                if (runStart != kNone && i + c.size - runStart > maxRun) {
                    runStart = kNone;
                    dead = true;
                }
            }
        } else if (c.kind == Kind::Other || c.kind == Kind::Close) {
            runStart = kNone;
            dead = false;
        } else {
            return i;
        }
        i += c.size;
    }
    return i;
}

// Shift_JIS text from the character that begins at `i` on, passed over 64 bytes at a time while a
// block holds no character a rule looks at: no byte of `triggers` that begins a character, no
// 0x81 that begins ｜ or 《 (with ruby), and no lead byte without a second byte it pairs with.
// Returns where a character begins, at or before the first that may matter.
std::size_t SkipShiftJisBlocks(const unsigned char* d, std::size_t i, std::size_t n, bool padded,
                               const scan::ByteSet& triggers, bool ruby) {
    const auto* const text = reinterpret_cast<const char*>(d);
    scan::ByteSet markLead;
    markLead.Add(0x81);
    scan::ByteSet markTrail;
    markTrail.Add(0x62);
    markTrail.Add(0x73);
    std::uint64_t carry = 0;  // the block's first byte is a second byte
    while (padded ? i < n : i + scan::kBlock + 1 <= n) {
        std::uint64_t invalid = 0;
        const std::uint64_t lead = scan::LeadRange(text + i, invalid);
        std::uint64_t next = carry;
        const std::uint64_t second = scan::SecondBytes(lead, next);
        const std::uint64_t starts = ~second;
        // The byte after each: bit i of a mask of the bytes from i + 1 on.
        std::uint64_t invalidAfter = 0;
        scan::LeadRange(text + i + 1, invalidAfter);
        std::uint64_t hits = (triggers.Empty() ? 0 : triggers.Find(text + i)) | (lead & invalidAfter);
        if (ruby) hits |= markLead.Find(text + i) & markTrail.Find(text + i + 1);
        hits &= starts;
        if (n - i < scan::kBlock) {
            // The last block, read past the end of the text: a character begins at the end unless
            // a lead byte before it waits for its second byte.
            const std::size_t left = n - i;
            hits &= (std::uint64_t{1} << left) - 1;
            if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
            return ((second >> left) & 1) != 0 ? n - 1 : n;
        }
        if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
        i += scan::kBlock;
        carry = next;
        if (carry != 0) {  // the block ends in a lead byte: go on from it
            --i;
            carry = 0;
        }
    }
    return i;
}

// Where the run of kanji that ends at `end` begins, looking back no further than `from` (where a
// character begins, and the bytes from it to `end` hold no lead byte without its second byte):
// `from` itself when the run reaches it.
std::size_t ShiftJisKanjiBack(const unsigned char* d, std::size_t from, std::size_t end, std::size_t n,
                              std::size_t most) {
    const auto isLead = [&](std::size_t k) { return Between(d[k], 0x81, 0x9F) || Between(d[k], 0xE0, 0xFC); };
    std::size_t q = end;
    while (q >= from + 2 && end - q <= most) {
        // q - 1 is a second byte when the lead-range bytes in a row before it are odd in number.
        std::size_t run = 0;
        for (std::size_t k = q - 1; k > from && isLead(k - 1); --k) ++run;
        if (run % 2 == 0) break;
        const Char c = ShiftJisChar(d, q - 2, n, true);
        if (c.size != 2 || c.kind != Kind::Kanji) break;
        q -= 2;
    }
    return q;
}

// UTF-8 text from the character that begins at `i` on, passed over 64 bytes at a time while a
// block holds no byte of `triggers` and (with ruby) no ｜ or 《: ASCII bytes and those of 0xC0 and
// over always begin a character. Returns where a character begins, at or before the first that
// may matter.
std::size_t SkipUtf8Blocks(const unsigned char* d, std::size_t i, std::size_t n, bool padded,
                           const scan::ByteSet& triggers, bool ruby) {
    const auto* const text = reinterpret_cast<const char*>(d);
    const auto set = [](unsigned char byte) {
        scan::ByteSet one;
        one.Add(byte);
        return one;
    };
    static const scan::ByteSet kE3 = set(0xE3), k80 = set(0x80), k8A = set(0x8A), kEF = set(0xEF),
                               kBD = set(0xBD), k9C = set(0x9C);
    const std::size_t start = i;
    while (padded ? i < n : i + scan::kBlock + 2 <= n) {
        std::uint64_t hits = triggers.Empty() ? 0 : triggers.Find(text + i);
        if (ruby) {
            hits |= kE3.Find(text + i) & k80.Find(text + i + 1) & k8A.Find(text + i + 2);
            hits |= kEF.Find(text + i) & kBD.Find(text + i + 1) & k9C.Find(text + i + 2);
        }
        if (n - i < scan::kBlock) hits &= (std::uint64_t{1} << (n - i)) - 1;
        if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
        i = std::min(i + scan::kBlock, n);
    }
    // Back to the start of a character the bytes before `i` leave unfinished.
    for (std::size_t k = 1; k <= 3 && i >= start + k; ++k) {
        const Char c = Utf8Char(d, i - k, n, false);
        if (c.size == 0 || c.size > k) return i - k;
        if (d[i - k] < 0x80 || d[i - k] >= 0xC0) break;
    }
    return i;
}

// Where the run of kanji that ends at `end` (where a UTF-8 character begins) begins, looking back
// no further than `from` or `most` bytes.
std::size_t Utf8KanjiBack(const unsigned char* d, std::size_t from, std::size_t end, std::size_t n,
                          std::size_t most) {
    std::size_t q = end;
    while (end - q <= most) {
        std::size_t size = 0;
        for (const std::size_t k : {std::size_t{3}, std::size_t{4}}) {
            if (q < from + k || d[q - k] < 0xC0) continue;
            const Char c = Utf8Char(d, q - k, n, true);
            if (c.size == k && c.kind == Kind::Kanji) size = k;
        }
        if (size == 0) break;
        q -= size;
    }
    return q;
}

}  // namespace

TextStage::TextStage(const ConversionOptions& options, Encoding encoding)
    : escape_(options.escape), links_(options.links), ruby_(options.ruby), encoding_(encoding) {
    for (unsigned b = 0; b < 128; ++b) {
        const bool escaped = escape_ && (b == '&' || b == '<' || b == '>');
        quiet_[b] = !escaped && !(links_ && b == 'h') && !(ruby_ && b == '|');
        if (!quiet_[b]) triggers_.Add(static_cast<unsigned char>(b));
    }
}

std::string TextStage::Rewrite(std::string_view text, const ConversionOptions& options, Encoding encoding) {
    TextStage stage(options, encoding);
    StringSink sink;
    stage.Write(text, sink);
    stage.Finish(sink);
    return sink.Take();
}

void TextStage::Write(std::string_view text, ByteSink& sink, bool padded) {
    if (!carry_.empty()) {
        const std::size_t old = carry_.size();
        const std::size_t take = std::min(text.size(), kLookahead);
        carry_.append(text.substr(0, take));
        std::size_t used = Process(carry_.data(), carry_.size(), false, false, sink);
        if (used < old && take < text.size()) {  // still open: everything waits
            carry_.erase(0, used);
            carry_.append(text.substr(take));
            used = Process(carry_.data(), carry_.size(), false, false, sink);
        }
        if (used < old || take == text.size()) {
            carry_.erase(0, used);
            return;
        }
        carry_.clear();
        text.remove_prefix(used - old);
    }
    const std::size_t used = Process(text.data(), text.size(), false, padded, sink);
    carry_.assign(text.substr(used));
}

void TextStage::Finish(ByteSink& sink) {
    Process(carry_.data(), carry_.size(), true, false, sink);
    carry_.clear();
    // The markup that follows is written in the mode the text is in, as it is without rewriting.
    if (!(out_ == in_)) {
        sink.Append(std::string_view(in_.bytes, in_.size));
        out_ = in_;
    }
}

std::size_t TextStage::Process(const char* data, const std::size_t n, const bool final, const bool padded,
                               ByteSink& sink) {
    const auto* const d = reinterpret_cast<const unsigned char*>(data);
    const bool iso = encoding_ == Encoding::Iso2022Jp;
    std::size_t i = 0;
    std::size_t copyFrom = 0;
    std::size_t runStart = kNone;  // where the run of kanji that ends at i begins
    bool dead = deadRun_;

    // What the rules write gathers in scratch_, handed on before the next bytes copied as they are.
    const auto append = [&](std::string_view bytes) { scratch_ += bytes; };
    const auto drain = [&] {
        if (scratch_.empty()) return;
        sink.Append(scratch_);
        scratch_.clear();
    };
    // The output goes on in the text's own mode.
    const auto restore = [&](const Mode& mode) {
        if (iso && !(out_ == mode)) {
            append(std::string_view(mode.bytes, mode.size));
            out_ = mode;
        }
    };
    const auto flush = [&](std::size_t to) {
        if (to > copyFrom) {
            restore(in_);
            drain();
            sink.Append(std::string_view(data + copyFrom, to - copyFrom));
        }
        copyFrom = to;
    };
    const auto tag = [&](std::string_view text) {
        if (iso && !out_.ascii) {
            static constexpr Mode kAscii{};
            append(std::string_view(kAscii.bytes, kAscii.size));
            out_ = kAscii;
        }
        append(text);
    };
    const auto fullWidth = [&](bool open) {
        switch (encoding_) {
            case Encoding::ShiftJis:
                append(open ? "\x81\x69" : "\x81\x6A");
                return;
            case Encoding::EucJp:
                append(open ? "\xA1\xCA" : "\xA1\xCB");
                return;
            case Encoding::Utf8:
                append(open ? "\xEF\xBC\x88" : "\xEF\xBC\x89");
                return;
            case Encoding::Iso2022Jp:
                break;
        }
        static constexpr Mode kJis{{'\x1B', '$', 'B', '\0'}, 3, false, true};
        restore(kJis);
        append(open ? "\x21\x4A" : "\x21\x4B");
    };
    const auto escaped = [&](unsigned char b) -> std::string_view {
        switch (b) {
            case '&':
                return "&amp;";
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            default:
                return {};
        }
    };
    const auto decode = [&](std::size_t at, const Mode& mode, bool whole) -> Char {
        switch (encoding_) {
            case Encoding::ShiftJis:
                return ShiftJisChar(d, at, n, whole);
            case Encoding::EucJp:
                return EucJpChar(d, at, n, whole);
            case Encoding::Utf8:
                return Utf8Char(d, at, n, whole);
            case Encoding::Iso2022Jp:
                break;
        }
        const unsigned b = d[at];
        if (b == 0x1B) {
            // ESC ( F, ESC $ F and ESC $ ( F switch modes; any other ESC is a byte of its own.
            const std::size_t size = at + 2 < n && d[at + 1] == '$' && d[at + 2] == '(' ? 4 : 3;
            if (at + size > n) return {whole ? std::size_t{1} : 0, Kind::Other};
            if (d[at + 1] != '(' && d[at + 1] != '$') return {1, Kind::Other};
            return {size, Kind::Shift};
        }
        if (mode.ascii) return {1, b < 0x80 ? Kind::Ascii : Kind::Other};
        if (!mode.twoByte || !Between(b, 0x21, 0x7E)) return {1, Kind::Other};
        if (at + 1 >= n) return {whole ? std::size_t{1} : 0, Kind::Other};
        const unsigned t = d[at + 1];
        if (!Between(t, 0x21, 0x7E)) return {1, Kind::Other};
        return {2, JisKind(b, t)};
    };
    const auto shifted = [&](std::size_t at, std::size_t size) {
        Mode mode;
        std::copy(data + at, data + at + size, mode.bytes);
        mode.size = static_cast<unsigned char>(size);
        mode.ascii = size == 3 && d[at + 1] == '(' && (d[at + 2] == 'B' || d[at + 2] == 'J');
        mode.twoByte = d[at + 1] == '$';
        return mode;
    };
    const auto isLineEnd = [&](std::size_t at, const Char& c) {
        return c.size == 1 && (d[at] == '\r' || d[at] == '\n');
    };
    // Writes the characters of [from, to), read from `mode` on, escaped as asked, and returns the
    // mode the text is in after them.
    const auto writeText = [&](std::size_t from, std::size_t to, Mode mode) {
        if (!iso) {
            // No "&", "<" or ">" byte is part of a longer character in the other encodings.
            for (; from < to; ++from) {
                const std::string_view reference = escape_ ? escaped(d[from]) : "";
                if (reference.empty()) {
                    scratch_ += data[from];
                } else {
                    append(reference);
                }
            }
            return mode;
        }
        while (from < to) {
            const Char c = decode(from, mode, true);
            if (c.kind == Kind::Shift) {
                mode = shifted(from, c.size);
            } else {
                restore(mode);
                const std::string_view reference = escape_ && c.kind == Kind::Ascii ? escaped(d[from]) : "";
                append(reference.empty() ? std::string_view(data + from, c.size) : reference);
            }
            from += c.size;
        }
        return mode;
    };

    enum class Match : std::uint8_t { No, Yes, More };
    struct Ruby {
        std::size_t baseFrom, baseTo;  // base: from after the bar, or the kanji run
        Mode baseMode;
        std::size_t readingFrom, readingTo, end;
        Mode readingMode;
        Mode endMode;  // the mode the text is in after 》
    };
    // The reading from the 《 at `open` (read in `mode`) to its 》.
    const auto reading = [&](std::size_t open, Mode mode, Ruby& ruby) -> Match {
        ruby.readingFrom = open + decode(open, mode, true).size;
        ruby.readingMode = mode;
        for (std::size_t at = ruby.readingFrom;;) {
            if (at - ruby.readingFrom > kMaxRubyPart) return Match::No;
            if (at >= n) return final ? Match::No : Match::More;
            const Char c = decode(at, mode, final);
            if (c.size == 0) return Match::More;
            if (c.kind == Kind::Open || isLineEnd(at, c)) return Match::No;
            if (c.kind == Kind::Shift) mode = shifted(at, c.size);
            if (c.kind == Kind::Close) {
                if (at == ruby.readingFrom) return Match::No;
                ruby.readingTo = at;
                ruby.end = at + c.size;
                ruby.endMode = mode;
                return Match::Yes;
            }
            at += c.size;
        }
    };
    // ｜base《reading》 from the bar at `bar`.
    const auto barRuby = [&](std::size_t bar, const Char& barChar, Ruby& ruby) -> Match {
        Mode mode = in_;
        ruby.baseFrom = bar + barChar.size;
        ruby.baseMode = mode;
        for (std::size_t at = ruby.baseFrom;;) {
            if (at - ruby.baseFrom > kMaxRubyPart) return Match::No;
            if (at >= n) return final ? Match::No : Match::More;
            const Char c = decode(at, mode, final);
            if (c.size == 0) return Match::More;
            if (c.kind == Kind::Bar || (c.kind == Kind::Ascii && d[at] == '|') || isLineEnd(at, c))
                return Match::No;
            if (c.kind == Kind::Shift) mode = shifted(at, c.size);
            if (c.kind == Kind::Open) {
                if (at == ruby.baseFrom) return Match::No;
                ruby.baseTo = at;
                return reading(at, mode, ruby);
            }
            at += c.size;
        }
    };
    const auto writeRuby = [&](const Ruby& ruby) {
        tag("<ruby>");
        writeText(ruby.baseFrom, ruby.baseTo, ruby.baseMode);
        tag("<rp>");
        fullWidth(true);
        tag("</rp><rt>");
        writeText(ruby.readingFrom, ruby.readingTo, ruby.readingMode);
        tag("</rt><rp>");
        fullWidth(false);
        tag("</rp></ruby>");
        in_ = ruby.endMode;
        copyFrom = ruby.end;
    };
    // An address from the "h" at `at`: its end, or kNone.
    const auto address = [&](std::size_t at, std::size_t& end) -> Match {
        const std::string_view rest(data + at, n - at);
        std::size_t from = 0;
        for (const std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
            const std::string_view have = rest.substr(0, scheme.size());
            if (have == scheme) {
                from = at + scheme.size();
                break;
            }
            if (!final && have.size() < scheme.size() && scheme.starts_with(have)) return Match::More;
        }
        if (from == 0) return Match::No;
        std::size_t to = from;
        while (to < n && IsAddressChar(d[to])) {
            if (to - from >= kMaxAddress) return Match::No;
            ++to;
        }
        if (to == n && !final) return Match::More;
        const auto closesNone = [&](std::size_t stop) {
            const std::string_view url(data + from, stop - from);
            return std::count(url.begin(), url.end(), ')') > std::count(url.begin(), url.end(), '(');
        };
        while (to > from) {
            const char last = data[to - 1];
            if (std::string_view(".,:;!?'").find(last) != std::string_view::npos ||
                (last == ')' && closesNone(to))) {
                --to;
            } else {
                break;
            }
        }
        if (to == from) return Match::No;
        end = to;
        return Match::Yes;
    };
    const auto writeLink = [&](std::size_t from, std::size_t to) {
        restore(in_);
        std::string href;
        std::string text;
        for (std::size_t k = from; k < to; ++k) {
            const char b = data[k];
            href += b == '&' ? std::string_view("&amp;") : std::string_view(&data[k], 1);
            const std::string_view reference = escape_ ? escaped(d[k]) : "";
            text += reference.empty() ? std::string_view(&data[k], 1) : reference;
        }
        append("<a href=\"");
        append(href);
        append("\">");
        append(text);
        append("</a>");
        copyFrom = to;
    };
    // Leaves the rest for the next piece from `at`, or from the run of kanji that ends there.
    const auto stop = [&](std::size_t at) {
        if (runStart != kNone) {
            at = runStart;
            dead = false;
        }
        flush(at);
        drain();
        deadRun_ = dead;
        return at;
    };

    const bool(&quiet)[128] = quiet_;
    // After blocks from `from` to i were passed over: the run of kanji that ends at i begins at
    // `back` (i: there is none), or before `from` where `back` is `from` and a run went on there.
    const auto keepRun = [&](std::size_t from, std::size_t back) {
        if (back == i) {
            runStart = kNone;
            dead = false;
        } else if (back != from || (runStart == kNone && !dead)) {
            runStart = back;
            dead = false;
        }
        if (runStart != kNone && i - runStart > kMaxRubyPart) {
            runStart = kNone;
            dead = true;
        }
    };
    while (i < n) {
        // Most of a text is characters no rule looks at: passed over without the general way.
        switch (encoding_) {
            case Encoding::ShiftJis:
                if (const std::size_t from = i;
                    (i = SkipShiftJisBlocks(d, i, n, padded, triggers_, ruby_)) != from) {
                    keepRun(from, ruby_ ? ShiftJisKanjiBack(d, from, i, n, kMaxRubyPart) : i);
                }
                i = Skip<ShiftJisChar>(d, i, n, final, quiet, ruby_, runStart, dead, kMaxRubyPart);
                break;
            case Encoding::EucJp:
                i = Skip<EucJpChar>(d, i, n, final, quiet, ruby_, runStart, dead, kMaxRubyPart);
                break;
            case Encoding::Utf8:
                if (const std::size_t from = i;
                    (i = SkipUtf8Blocks(d, i, n, padded, triggers_, ruby_)) != from) {
                    keepRun(from, ruby_ ? Utf8KanjiBack(d, from, i, n, kMaxRubyPart) : i);
                }
                i = Skip<Utf8Char>(d, i, n, final, quiet, ruby_, runStart, dead, kMaxRubyPart);
                break;
            case Encoding::Iso2022Jp:
                break;
        }
        if (i >= n) break;
        const Char c = decode(i, in_, final);
        if (c.size == 0) return stop(i);
        if (c.kind == Kind::Kanji) {
            if (!ruby_) {
                i += c.size;
                continue;
            }
            if (runStart == kNone && !dead) runStart = i;
            if (runStart != kNone && i + c.size - runStart > kMaxRubyPart) {
                runStart = kNone;
                dead = true;
            }
            i += c.size;
            continue;
        }
        const std::size_t base = runStart;
        runStart = kNone;
        dead = false;
        switch (c.kind) {
            case Kind::Shift:
                flush(i);
                in_ = shifted(i, c.size);
                append(std::string_view(data + i, c.size));
                out_ = in_;
                copyFrom = i + c.size;
                break;
            case Kind::Ascii: {
                const unsigned char b = d[i];
                if (escape_ && !escaped(b).empty()) {
                    flush(i);
                    restore(in_);
                    append(escaped(b));
                    copyFrom = i + 1;
                } else if (links_ && b == 'h') {
                    std::size_t end = 0;
                    const Match found = address(i, end);
                    if (found == Match::More) return stop(i);
                    if (found == Match::Yes) {
                        flush(i);
                        writeLink(i, end);
                        i = end;
                        continue;
                    }
                } else if (ruby_ && b == '|') {
                    Ruby ruby{};
                    const Match found = barRuby(i, c, ruby);
                    if (found == Match::More) return stop(i);
                    if (found == Match::Yes) {
                        flush(i);
                        writeRuby(ruby);
                        i = ruby.end;
                        continue;
                    }
                }
                break;
            }
            case Kind::Bar:
                if (ruby_) {
                    Ruby ruby{};
                    const Match found = barRuby(i, c, ruby);
                    if (found == Match::More) return stop(i);
                    if (found == Match::Yes) {
                        flush(i);
                        writeRuby(ruby);
                        i = ruby.end;
                        continue;
                    }
                }
                break;
            case Kind::Open:
                if (ruby_ && base != kNone) {
                    Ruby ruby{};
                    ruby.baseFrom = base;
                    ruby.baseTo = i;
                    ruby.baseMode = in_;
                    const Match found = reading(i, in_, ruby);
                    if (found == Match::More) {
                        runStart = base;
                        return stop(i);
                    }
                    if (found == Match::Yes) {
                        flush(base);
                        writeRuby(ruby);
                        i = ruby.end;
                        continue;
                    }
                }
                break;
            default:
                break;
        }
        i += c.size;
    }
    if (!final && runStart != kNone) return stop(runStart);
    flush(n);
    drain();
    deadRun_ = final ? false : dead;
    return n;
}

}  // namespace kovrin
