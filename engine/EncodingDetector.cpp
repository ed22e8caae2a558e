#include "engine/EncodingDetector.h"

#include <array>
#include <cstdint>
#include <string>

#include "engine/SourceReader.h"

namespace kovrin {
namespace {

// What a reading makes of one character.
enum class Kind : std::uint8_t {
    Ascii,
    Kana,           // hiragana and full-width katakana
    Punctuation,    // 、。「」・ー and the rest of JIS row 1, the CJK symbols block
    Symbol,         // full-width letters and digits, Greek, Cyrillic, box drawing, other scripts
    CommonKanji,    // JIS level 1 (any ideograph of the main block, read as UTF-8)
    Kanji,          // JIS level 2, JIS X 0212, code page 932's extensions, rarer ideographs
    HalfwidthKana,  // JIS X 0201 katakana
    Rare,           // assigned but seldom written: NEC's special characters of row 13
    Unassigned,     // a code no character has, or one kept for private use
    Malformed,      // a byte that begins no character of the reading
};

// How much a character says for a reading being Japanese, by its kind. Half-width katakana say a
// little against it, and much against it alone: a katakana word has two kana or more, while
// Shift_JIS reads EUC-JP as kanji and lone half-width katakana.
constexpr std::array kWeight{
    0,   // Ascii
    3,   // Kana
    2,   // Punctuation
    1,   // Symbol
    2,   // CommonKanji
    1,   // Kanji
    -1,  // HalfwidthKana
    0,   // Rare
    -4,  // Unassigned
    -8,  // Malformed
};
static_assert(kWeight.size() == static_cast<std::size_t>(Kind::Malformed) + 1);

constexpr int kLoneHalfwidthKana = -2;  // on top of its weight

// The sum of the weights of a reading's characters. A reading that can no longer score above
// `bar` (the best score of the readings before it, and at least 0, which names nothing) cannot
// win, so it stops there: the answer is the same, and a Shift_JIS text is read about once.
class Score {
public:
    // `mostPerTwoBytes`: the most the reading's characters can add for every two bytes.
    Score(std::size_t size, int bar, int mostPerTwoBytes) : size_(size), bar_(bar), most_(mostPerTwoBytes) {}

    // Whether to read on at byte `i`.
    bool GoOn(std::size_t i) {
        if (i >= size_) return false;
        if (i < nextCheck_) return true;
        nextCheck_ = i + kCheckEvery;
        // Two bytes at a time, so the figures stay whole.
        const long long best = 2LL * total_ + static_cast<long long>(size_ - i) * most_;
        return best > 2LL * bar_;
    }

    void Add(Kind kind) {
        total_ += kWeight[static_cast<std::size_t>(kind)];
        if (kind == Kind::Malformed) wellFormed_ = false;
        if (kind == Kind::HalfwidthKana) {
            ++halfwidthRun_;
            return;
        }
        EndRun();
    }

    // The bytes end inside a character. Where they are the whole source, no file of this
    // encoding ends so; where they are only its start, the character may go on after them.
    void CutOff(bool wholeSource) {
        if (wholeSource) Add(Kind::Malformed);
    }

    int Total() {
        EndRun();
        return total_;
    }

    // No malformed byte (or character cut off by the end of the whole source) was read.
    bool WellFormed() const { return wellFormed_; }

private:
    static constexpr std::size_t kCheckEvery = 1024;

    void EndRun() {
        if (halfwidthRun_ == 1) total_ += kLoneHalfwidthKana;
        halfwidthRun_ = 0;
    }

    std::size_t size_;
    int bar_;
    int most_;
    std::size_t nextCheck_ = 0;
    int total_ = 0;
    int halfwidthRun_ = 0;
    bool wellFormed_ = true;
};

// What a reading made of the bytes. A reading that stopped because it could no longer score above
// the bar says nothing about the bytes after where it stopped.
struct Reading {
    int score;
    bool wellFormed;
};

constexpr bool In(int value, int low, int high) {
    return value >= low && value <= high;
}

// A character of JIS X 0208 by its row and cell (1 to 94 each), with the rows code page 932 adds:
// NEC's row 13, the NEC-selected IBM extensions (rows 89 to 92) and, past row 94, the private
// rows (95 to 114) and the IBM extensions (115 to 120).
constexpr Kind Jis0208(int row, int cell) {
    switch (row) {
        case 1:
            return Kind::Punctuation;
        case 2:
            return In(cell, 1, 14) || In(cell, 26, 33) || In(cell, 42, 48) || In(cell, 60, 74) ||
                           In(cell, 82, 89) || cell == 94
                       ? Kind::Symbol
                       : Kind::Unassigned;
        case 3:
            return In(cell, 16, 25) || In(cell, 33, 58) || In(cell, 65, 90) ? Kind::Symbol : Kind::Unassigned;
        case 4:
            return cell <= 83 ? Kind::Kana : Kind::Unassigned;
        case 5:
            return cell <= 86 ? Kind::Kana : Kind::Unassigned;
        case 6:
            return In(cell, 1, 24) || In(cell, 33, 56) ? Kind::Symbol : Kind::Unassigned;
        case 7:
            return In(cell, 1, 33) || In(cell, 49, 81) ? Kind::Symbol : Kind::Unassigned;
        case 8:
            return cell <= 32 ? Kind::Symbol : Kind::Unassigned;
        case 13:
            // Also in the EUC-JP that code page 932's users write.
            return Kind::Rare;
        case 47:
            return cell <= 51 ? Kind::CommonKanji : Kind::Unassigned;
        case 84:
            return cell <= 6 ? Kind::Kanji : Kind::Unassigned;
        default:
            break;
    }
    if (In(row, 16, 46)) return Kind::CommonKanji;
    if (In(row, 48, 83)) return Kind::Kanji;
    if (In(row, 89, 92) || In(row, 115, 120)) return Kind::Kanji;
    return Kind::Unassigned;
}

constexpr int kRows = 120;
constexpr int kCells = 94;

// Jis0208 as a table, read once per double-byte character of each reading.
constexpr auto kJis0208 = [] {
    std::array<Kind, std::size_t{kRows} * kCells> kinds{};
    for (int row = 1; row <= kRows; ++row) {
        for (int cell = 1; cell <= kCells; ++cell)
            kinds[static_cast<std::size_t>((row - 1) * kCells + cell - 1)] = Jis0208(row, cell);
    }
    return kinds;
}();

Kind JisKind(int row, int cell) {
    return kJis0208[static_cast<std::size_t>((row - 1) * kCells + cell - 1)];
}

std::uint8_t At(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

// Shift_JIS as code page 932 writes it.
int ShiftJisScore(std::string_view bytes, bool wholeSource, int bar) {
    Score score(bytes.size(), bar, 3);  // a kana in two bytes
    std::size_t i = 0;
    while (score.GoOn(i)) {
        const int b = At(bytes, i);
        if (b < 0x80) {
            score.Add(Kind::Ascii);
            ++i;
        } else if (In(b, 0xA1, 0xDF)) {
            score.Add(Kind::HalfwidthKana);
            ++i;
        } else if (In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC)) {
            if (i + 1 == bytes.size()) {
                score.CutOff(wholeSource);
                break;
            }
            const int t = At(bytes, i + 1);
            if (!In(t, 0x40, 0x7E) && !In(t, 0x80, 0xFC)) {
                score.Add(Kind::Malformed);  // the second byte may begin a character of its own
                ++i;
                continue;
            }
            const int pair = b <= 0x9F ? b - 0x81 : b - 0xC1;
            const bool upper = t >= 0x9F;
            const int row = pair * 2 + (upper ? 2 : 1);
            const int cell = upper ? t - 0x9E : t - (t >= 0x80 ? 0x40 : 0x3F);
            score.Add(JisKind(row, cell));
            i += 2;
        } else {
            score.Add(Kind::Malformed);
            ++i;
        }
    }
    return score.Total();
}

bool InEucRange(std::string_view bytes, std::size_t i) {
    return In(At(bytes, i), 0xA1, 0xFE);
}

// EUC-JP: JIS X 0208 in two bytes, half-width katakana after 0x8E, JIS X 0212 after 0x8F.
Reading EucJpReading(std::string_view bytes, bool wholeSource, int bar) {
    Score score(bytes.size(), bar, 3);  // a kana in two bytes
    std::size_t i = 0;
    while (score.GoOn(i)) {
        const int b = At(bytes, i);
        const std::size_t left = bytes.size() - i;
        if (b < 0x80) {
            score.Add(Kind::Ascii);
            ++i;
        } else if (b == 0x8E) {
            if (left < 2) {
                score.CutOff(wholeSource);
                break;
            }
            if (In(At(bytes, i + 1), 0xA1, 0xDF)) {
                score.Add(Kind::HalfwidthKana);
                i += 2;
            } else {
                score.Add(Kind::Malformed);
                ++i;
            }
        } else if (b == 0x8F) {
            if (left < 2 || (left < 3 && InEucRange(bytes, i + 1))) {
                score.CutOff(wholeSource);
                break;
            }
            if (InEucRange(bytes, i + 1) && InEucRange(bytes, i + 2)) {
                // Rows 1 to 15 hold symbols and accented letters, the rest kanji.
                score.Add(At(bytes, i + 1) - 0xA0 < 16 ? Kind::Symbol : Kind::Kanji);
                i += 3;
            } else {
                score.Add(Kind::Malformed);
                ++i;
            }
        } else if (In(b, 0xA1, 0xFE)) {
            if (left < 2) {
                score.CutOff(wholeSource);
                break;
            }
            if (InEucRange(bytes, i + 1)) {
                // Rows 85 to 94 are private in EUC-JP, so code page 932's extensions there are not.
                const int row = b - 0xA0;
                score.Add(row <= 84 ? JisKind(row, At(bytes, i + 1) - 0xA0) : Kind::Unassigned);
                i += 2;
            } else {
                score.Add(Kind::Malformed);
                ++i;
            }
        } else {
            score.Add(Kind::Malformed);
            ++i;
        }
    }
    return {score.Total(), score.WellFormed()};
}

// A UTF-8 sequence: its length and code point, or length 0 when malformed, or -1 when the bytes
// end before it does.
struct Utf8Sequence {
    int length;
    char32_t code;
};

// The start of a sequence: its length, the bits of its first byte, the lowest code point it may
// carry; length 0 for a byte that begins none.
struct Utf8Lead {
    int length;
    char32_t code;
    char32_t low;
};

Utf8Lead ReadUtf8Lead(int b) {
    if (b < 0x80) return {1, static_cast<char32_t>(b), 0};
    if (In(b, 0xC2, 0xDF)) return {2, static_cast<char32_t>(b & 0x1F), 0x80};
    if (In(b, 0xE0, 0xEF)) return {3, static_cast<char32_t>(b & 0x0F), 0x800};
    if (In(b, 0xF0, 0xF4)) return {4, static_cast<char32_t>(b & 0x07), 0x10000};
    return {0, 0, 0};
}

bool OutOfRange(char32_t smallest, char32_t largest, char32_t low) {
    return largest < low || smallest > 0x10FFFF || (smallest >= 0xD800 && largest <= 0xDFFF);
}

// A sequence cut off by the end of the bytes: malformed if what came already rules it out.
Utf8Sequence CutOffUtf8(std::string_view bytes, std::size_t i, Utf8Lead lead) {
    const int have = static_cast<int>(bytes.size() - i);
    char32_t code = lead.code;
    for (int k = 1; k < have; ++k) {
        const int c = At(bytes, i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) return {0, 0};
        code = (code << 6) | static_cast<char32_t>(c & 0x3F);
    }
    const int missing = 6 * (lead.length - have);
    const char32_t smallest = code << missing;
    const char32_t largest = smallest | ((char32_t{1} << missing) - 1);
    if (OutOfRange(smallest, largest, lead.low)) return {0, 0};
    return {-1, 0};
}

Utf8Sequence ReadUtf8(std::string_view bytes, std::size_t i) {
    const Utf8Lead lead = ReadUtf8Lead(At(bytes, i));
    if (lead.length <= 1) return {lead.length, lead.code};
    if (bytes.size() - i < static_cast<std::size_t>(lead.length)) return CutOffUtf8(bytes, i, lead);
    char32_t code = lead.code;
    for (int k = 1; k < lead.length; ++k) {
        const int c = At(bytes, i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) return {0, 0};
        code = (code << 6) | static_cast<char32_t>(c & 0x3F);
    }
    if (OutOfRange(code, code, lead.low)) return {0, 0};
    return {lead.length, code};
}

// What a character of the UTF-8 reading is, by its block.
Kind Unicode(char32_t c) {
    if (c < 0x80) return Kind::Ascii;
    if (In(static_cast<int>(c), 0x3041, 0x30FF)) return Kind::Kana;
    if (In(static_cast<int>(c), 0x3000, 0x303F)) return Kind::Punctuation;
    if (In(static_cast<int>(c), 0x4E00, 0x9FFF)) return Kind::CommonKanji;
    if (In(static_cast<int>(c), 0xFF61, 0xFF9F)) return Kind::HalfwidthKana;
    if (In(static_cast<int>(c), 0x3400, 0x4DBF) || In(static_cast<int>(c), 0xF900, 0xFAFF) ||
        In(static_cast<int>(c), 0x20000, 0x3FFFF))
        return Kind::Kanji;
    if (In(static_cast<int>(c), 0xE000, 0xF8FF) || c >= 0xF0000) return Kind::Unassigned;
    return Kind::Symbol;
}

bool IsAsciiLetter(std::uint8_t b) {
    return In(b, 'A', 'Z') || In(b, 'a', 'z');
}

// Whether a character of valid UTF-8 stands in running text. The letters and marks of U+0180 to
// U+036F (Latin Extended-B, IPA, spacing modifier letters, combining marks) do, as a rule, only
// after a letter: "Hawaiʻi", "bɪt", "Sơn", an e with a combining acute. Where Japanese technical
// text has a kanji after a space, a digit, a line end or a quote, EUC-JP gives these code points
// (年 C7 AF is U+01EF, 名 CC BE is U+033E). The two apostrophe letters ʻ and ʼ also begin words
// ("the ʻokina"); their kanji in EUC-JP, 併 and 兵, almost never stand alone in ASCII.
bool InRunningText(char32_t c, bool afterLetter) {
    if (c == 0x2BB || c == 0x2BC) return true;
    return afterLetter || !In(static_cast<int>(c), 0x180, 0x36F);
}

struct Utf8Check {
    bool valid = true;         // no malformed sequence
    bool multiByte = false;    // at least one whole character of two bytes or more
    bool runningText = false;  // at least one of them stands in running text
};

Utf8Check CheckUtf8(std::string_view bytes, bool wholeSource) {
    Utf8Check check;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (At(bytes, i) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence s = ReadUtf8(bytes, i);
        if (s.length < 0) {
            check.valid = !wholeSource;
            break;
        }
        if (s.length == 0) {
            check.valid = false;
            return check;
        }
        check.multiByte = true;
        // After another multi-byte character the byte before is no letter: one that stands in
        // running text has decided already, and one that does not begins no word.
        check.runningText =
            check.runningText || InRunningText(s.code, i > 0 && IsAsciiLetter(At(bytes, i - 1)));
        i += static_cast<std::size_t>(s.length);
    }
    return check;
}

int Utf8Score(std::string_view bytes, bool wholeSource, int bar) {
    Score score(bytes.size(), bar, 2);  // a kana in three bytes
    std::size_t i = 0;
    while (score.GoOn(i)) {
        const Utf8Sequence s = ReadUtf8(bytes, i);
        if (s.length < 0) {
            score.CutOff(wholeSource);
            break;
        }
        if (s.length == 0) {
            score.Add(Kind::Malformed);
            ++i;
            continue;
        }
        score.Add(Unicode(s.code));
        i += static_cast<std::size_t>(s.length);
    }
    return score.Total();
}

bool HasHighByte(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<std::uint8_t>(c) > 0x7F) return true;
    }
    return false;
}

// An escape sequence of ISO-2022-JP that switches to a set other than ASCII: JIS X 0208 (1978
// and 1983), JIS X 0212, JIS X 0201 Roman and katakana. ESC ( B alone, the switch back to ASCII,
// is also what terminals are sent, so it says nothing.
bool HasIso2022JpEscape(std::string_view bytes) {
    for (const std::string_view escape : {"\x1B$@", "\x1B$B", "\x1B$(D", "\x1B(J", "\x1B(I"}) {
        if (bytes.find(escape) != std::string_view::npos) return true;
    }
    return false;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

DetectedEncoding DetectEncoding(std::string_view head) {
    head = head.substr(0, kDetectionBytes);  // the same answer however much a caller passes
    if (StartsWith(head, "\xEF\xBB\xBF")) return DetectedEncoding::Utf8;
    if (StartsWith(head, "\xFF\xFE")) return DetectedEncoding::Utf16Le;
    if (StartsWith(head, "\xFE\xFF")) return DetectedEncoding::Utf16Be;

    if (!HasHighByte(head)) {
        return HasIso2022JpEscape(head) ? DetectedEncoding::Iso2022Jp : DetectedEncoding::CantTell;
    }
    // Fewer bytes than kDetectionBytes are the whole source, which ends after a whole character.
    const bool wholeSource = head.size() < kDetectionBytes;
    const Utf8Check utf8 = CheckUtf8(head, wholeSource);
    if (utf8.valid && utf8.multiByte) {
        if (utf8.runningText) return DetectedEncoding::Utf8;
        // EUC-JP gives these characters to common kanji. Shift_JIS reads each as a half-width
        // katakana and what follows, and no Shift_JIS text measured is valid UTF-8 of them.
        const Reading euc = EucJpReading(head, wholeSource, 0);
        return euc.wellFormed && euc.score > 0 ? DetectedEncoding::EucJp : DetectedEncoding::Utf8;
    }

    // On a tie, Shift_JIS, the encoding most Japanese files not in UTF-8 are in; then EUC-JP.
    DetectedEncoding best = DetectedEncoding::CantTell;
    int bar = 0;  // a reading must score above it to be named
    const auto consider = [&](DetectedEncoding encoding, int score) {
        if (score > bar) {
            best = encoding;
            bar = score;
        }
    };
    consider(DetectedEncoding::ShiftJis, ShiftJisScore(head, wholeSource, bar));
    consider(DetectedEncoding::EucJp, EucJpReading(head, wholeSource, bar).score);
    if (!utf8.valid) consider(DetectedEncoding::Utf8, Utf8Score(head, wholeSource, bar));
    return best;
}

DetectedEncoding DetectEncoding(SourceFile& file) {
    std::string head(kDetectionBytes, '\0');
    std::size_t filled = 0;
    while (filled < head.size()) {
        const std::int64_t got = file.ReadAt(static_cast<std::int64_t>(filled), head.data() + filled,
                                             static_cast<std::int64_t>(head.size() - filled));
        if (got < 0) return DetectedEncoding::CantTell;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    head.resize(filled);
    return DetectEncoding(head);
}

std::optional<Encoding> DeclaredEncodingOf(DetectedEncoding detected) {
    switch (detected) {
        case DetectedEncoding::Utf8:
        case DetectedEncoding::Utf16Le:
        case DetectedEncoding::Utf16Be:
            return Encoding::Utf8;
        case DetectedEncoding::Iso2022Jp:
            return Encoding::Iso2022Jp;
        case DetectedEncoding::EucJp:
            return Encoding::EucJp;
        case DetectedEncoding::ShiftJis:
            return Encoding::ShiftJis;
        case DetectedEncoding::CantTell:
            break;
    }
    return std::nullopt;
}

}  // namespace kovrin
