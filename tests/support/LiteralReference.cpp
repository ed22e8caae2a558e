/*
 * Turns a source text into a marked-up HTML document by direct string work, as a yardstick for the
 * engine. Document lets TextOf settle the bytes, encoding and line end, then puts the engine's
 * frame around Body, which takes paragraph after paragraph until the offset passes the size. A
 * paragraph is wrapped and given its br marks by InsertBr, or, when escape, links or ruby is on,
 * goes through TagRewritten, which hands it piece by piece to RewritePiece. Those pieces share one
 * ISO-2022-JP mode string, so they must be rewritten in source order.
 */
#include "tests/support/LiteralReference.h"

#include <algorithm>
#include <vector>

#include "engine/EncodingDetector.h"
#include "engine/FileProc.h"
#include "engine/TextStage.h"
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
    // A lead byte takes the next byte with it whatever that is, unlike in CharSize. With CR LF
    // line ends, 82 0D 0A holds no break by the Shift_JIS rule: the scan goes from 0 to 2 and
    // finds a lone 0A. By the other rule the break is at 1. A lead byte at the very end steps past
    // the size, which also ends the loop.
    std::string::size_type i = 0;
    while (i < rest.size()) {
        if (rest.compare(i, layout.lineEnd.size(), layout.lineEnd) == 0) return i;
        i += layout.shiftJis && IsLeadByte(static_cast<unsigned char>(rest[i])) ? 2u : 1u;
    }
    return std::string::npos;
}

// Does not reject surrogates; Utf8OfUtf16 replaces unpaired ones before calling. As an example,
// U+3042 takes the three-byte branch and gives E3 81 82.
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
    // Starts after the two bytes of the byte order mark.
    std::size_t i = 2;
    while (i < source.size()) {
        if (i + 1 == source.size()) {  // a cut-off unit
            AppendUtf8(utf8, 0xFFFD);
            break;
        }
        const char32_t unit = unitAt(i);
        i += 2;
        // The size test has to stand before unitAt(i), which reads two bytes without a check of
        // its own. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without
        // its partner becomes U+FFFD, and the unit after it is then read on its own.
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

// ---- The rewriting rules, a character at a time over a whole text.

enum class Kind { Other, Ascii, Kanji, Bar, Open, Close, Shift };

struct Token {
    std::string bytes;
    Kind kind = Kind::Other;
    std::string mode;  // ISO-2022-JP: the escape sequence of the mode it is read in (a Shift: its own)
};

const std::string kAscii = "\x1B(B";
const std::string kJis = "\x1B$B";

bool In(unsigned b, unsigned low, unsigned high) {
    return low <= b && b <= high;
}

// The characters the ruby rules name, in each encoding: ｜ 《 》, then 々 〆 〇 ヶ 仝.
struct Marks {
    std::string bar, open, close;
    std::vector<std::string> kanji;
};

Marks MarksOf(Encoding encoding) {
    switch (encoding) {
        case Encoding::ShiftJis:
            return {"\x81\x62",
                    "\x81\x73",
                    "\x81\x74",
                    {"\x81\x58", "\x81\x59", "\x81\x5A", "\x83\x96", "\x81\x57"}};
        case Encoding::EucJp:
            return {"\xA1\xC3",
                    "\xA1\xD4",
                    "\xA1\xD5",
                    {"\xA1\xB9", "\xA1\xBA", "\xA1\xBB", "\xA5\xF6", "\xA1\xB8"}};
        case Encoding::Utf8:
            return {"\xEF\xBD\x9C",
                    "\xE3\x80\x8A",
                    "\xE3\x80\x8B",
                    {"\xE3\x80\x85", "\xE3\x80\x86", "\xE3\x80\x87", "\xE3\x83\xB6", "\xE4\xBB\x9D"}};
        case Encoding::Iso2022Jp:
            break;
    }
    // ISO-2022-JP uses the EUC-JP codes with the high bit of both bytes cleared: A1 C3 becomes 21
    // 43.
    return {"\x21\x43", "\x21\x54", "\x21\x55", {"\x21\x39", "\x21\x3A", "\x21\x3B", "\x25\x76", "\x21\x38"}};
}

// Whether a character of two or more bytes is a kanji by its code.
bool IsKanjiCode(const std::string& c, Encoding encoding) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    switch (encoding) {
        case Encoding::ShiftJis:
            return In(b(0), 0x88, 0x9F) || In(b(0), 0xE0, 0xEA) || In(b(0), 0xFA, 0xFC);
        case Encoding::EucJp:
            // A three-byte EUC-JP character starts with 0x8F, so its row is in the second byte,
            // not the first.
            return c.size() == 3 ? b(1) >= 0xB0 : In(b(0), 0xB0, 0xF4);
        case Encoding::Utf8: {
            char32_t u = 0;
            if (c.size() == 2) u = (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
            if (c.size() == 3) {
                u = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
                return In(u, 0x4E00, 0x9FFF) || In(u, 0x3400, 0x4DBF) || In(u, 0xF900, 0xFAFF);
            }
            if (c.size() == 4)
                u = (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
            // Two-byte characters end up here too, but their codes stay below 0x800 and so are
            // never kanji.
            return In(u, 0x20000, 0x3FFFF);
        }
        case Encoding::Iso2022Jp:
            break;
    }
    return In(b(0), 0x30, 0x74);
}

// How many bytes the character at `i` takes: a lead byte with the bytes its encoding wants after it,
// else one byte.
std::size_t CharSize(const std::string& text, std::size_t i, Encoding encoding, const std::string& mode) {
    // Reads past the end as 0, which no lead or trail range contains, so the tests below need no
    // bounds check for it.
    const auto at = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned b = at(i);
    const auto trails = [&](std::size_t count, unsigned low, unsigned high) {
        for (std::size_t k = 1; k <= count; ++k)
            if (i + k >= text.size() || !In(at(i + k), low, high)) return false;
        return true;
    };
    switch (encoding) {
        case Encoding::ShiftJis:
            // The trail ranges leave out 0x7F and everything below 0x40. So 82 0D is two
            // characters of one byte here, and the CR stays a token of its own that the ruby rules
            // can see as a line end.
            if ((In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC)) && (trails(1, 0x40, 0x7E) || trails(1, 0x80, 0xFC)))
                return 2;
            return 1;
        case Encoding::EucJp:
            if (b == 0x8F) return trails(2, 0xA1, 0xFE) ? 3 : 1;
            if (b == 0x8E || In(b, 0xA1, 0xFE)) return trails(1, 0xA1, 0xFE) ? 2 : 1;
            return 1;
        case Encoding::Utf8:
            if (In(b, 0xC2, 0xDF)) return trails(1, 0x80, 0xBF) ? 2 : 1;
            if (In(b, 0xE0, 0xEF)) return trails(2, 0x80, 0xBF) ? 3 : 1;
            if (In(b, 0xF0, 0xF4)) return trails(3, 0x80, 0xBF) ? 4 : 1;
            return 1;
        case Encoding::Iso2022Jp:
            break;
    }
    if (b == 0x1B) {
        // The four-byte form has to be tried first, because its start also fits the three-byte
        // test below. An escape sequence cut off by the end of the text counts as a single byte.
        if (text.compare(i, 3, "\x1B$(") == 0) return i + 4 <= text.size() ? 4 : 1;
        if (i + 3 <= text.size() && (at(i + 1) == '(' || at(i + 1) == '$')) return 3;
        return 1;
    }
    // A `$` after the escape byte marks a two-byte set. In such a mode a control byte, such as CR,
    // still stands alone.
    const bool twoByte = mode.size() >= 2 && mode[1] == '$';
    return twoByte && In(b, 0x21, 0x7E) && trails(1, 0x21, 0x7E) ? 2 : 1;
}

// Splits the text into tokens whose bytes, joined again, give the text back unchanged. `mode` is a
// copy that follows the escape sequences met on the way; the caller learns the final one from the
// last token.
std::vector<Token> Tokens(const std::string& text, Encoding encoding, std::string mode) {
    const Marks marks = MarksOf(encoding);
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size();) {
        Token t;
        t.bytes = text.substr(i, CharSize(text, i, encoding, mode));
        i += t.bytes.size();
        const auto first = static_cast<unsigned char>(t.bytes[0]);
        if (encoding == Encoding::Iso2022Jp && first == 0x1B && t.bytes.size() > 1) {
            mode = t.bytes;
            t.kind = Kind::Shift;
        } else if (t.bytes.size() == 1) {
            // In ISO-2022-JP a byte below 0x80 is a letter only in the two modes named here. In
            // another one-byte mode, or alone in a two-byte mode, it is Other, so it is neither
            // escaped nor taken as part of a link.
            const bool ascii = encoding != Encoding::Iso2022Jp || mode == kAscii || mode == "\x1B(J";
            t.kind = ascii && first < 0x80 ? Kind::Ascii : Kind::Other;
        } else if (t.bytes == marks.bar) {
            t.kind = Kind::Bar;
        } else if (t.bytes == marks.open) {
            t.kind = Kind::Open;
        } else if (t.bytes == marks.close) {
            t.kind = Kind::Close;
        } else if (std::find(marks.kanji.begin(), marks.kanji.end(), t.bytes) != marks.kanji.end() ||
                   IsKanjiCode(t.bytes, encoding)) {
            t.kind = Kind::Kanji;
        }
        if (encoding == Encoding::EucJp && first == 0x8E) t.kind = Kind::Other;
        // Set after the shift handling above, so an escape sequence carries the mode it switches
        // to.
        t.mode = mode;
        tokens.push_back(t);
    }
    return tokens;
}

// CR LF is two tokens, and each of them counts as a line end.
bool IsLineEndToken(const Token& t) {
    return t.bytes == "\r" || t.bytes == "\n";
}

std::size_t BytesOf(const std::vector<Token>& tokens, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t k = from; k < to; ++k) n += tokens[k].bytes.size();
    return n;
}

// The rewriting of one piece of text between markup; `mode` is the ISO-2022-JP mode it begins in
// (and is set to the one it ends in).
std::string RewritePiece(const std::string& text, const Layout& layout, std::string& mode) {
    // Walks the tokens once, trying the bar ruby, the kanji ruby and the link in that order, and
    // copies a token as it is when no rule takes it. `outMode` is the mode the output is in, which
    // can differ from that of the token being read because the rules add tags and leave out escape
    // sequences.
    const bool iso = layout.encoding == Encoding::Iso2022Jp;
    const std::vector<Token> t = Tokens(text, layout.encoding, mode);
    const std::size_t m = t.size();
    std::string out;
    std::string outMode = mode;
    // The output length and mode before a token, kept so that the kanji ruby can take back a base
    // already written. Tokens swallowed by a rule get no entry of their own.
    std::vector<std::size_t> outAt(m + 1);
    std::vector<std::string> outModeAt(m + 1);
    const auto reference = [&](const Token& token) -> std::string {
        // Going by kind and not by byte value matters in ISO-2022-JP, where 0x3C can be half of a
        // two-byte character and must then stay as it is.
        if (!layout.escape || token.kind != Kind::Ascii) return token.bytes;
        if (token.bytes == "&") return "&amp;";
        if (token.bytes == "<") return "&lt;";
        if (token.bytes == ">") return "&gt;";
        return token.bytes;
    };
    const auto emit = [&](const Token& token) {
        // An escape sequence is written only when the output is in another mode than the token
        // needs.
        if (iso && outMode != token.mode) {
            out += token.mode;
            outMode = token.mode;
        }
        out += reference(token);
    };
    const auto tag = [&](const std::string& s) {
        // Tags are ASCII, so the output has to leave a two-byte or katakana mode first; the next
        // emit switches back if its token needs it.
        if (iso && outMode != kAscii && outMode != "\x1B(J") {
            out += kAscii;
            outMode = kAscii;
        }
        out += s;
    };
    const auto paren = [&](bool open) {
        switch (layout.encoding) {
            case Encoding::ShiftJis:
                out += open ? "\x81\x69" : "\x81\x6A";
                return;
            case Encoding::EucJp:
                out += open ? "\xA1\xCA" : "\xA1\xCB";
                return;
            case Encoding::Utf8:
                out += open ? "\xEF\xBC\x88" : "\xEF\xBC\x89";
                return;
            case Encoding::Iso2022Jp:
                break;
        }
        if (outMode != kJis) {
            out += kJis;
            outMode = kJis;
        }
        out += open ? "\x21\x4A" : "\x21\x4B";
    };
    // The reading from the 《 at `open`: the index of its 》, or m.
    const auto closeOf = [&](std::size_t open) {
        // The first 》 settles the matter: a reading that is empty or longer than kMaxRubyPart
        // bytes gives m, and so does another 《 or a line end before it. Callers take m as no ruby
        // and treat the mark as plain text.
        for (std::size_t k = open + 1; k < m; ++k) {
            if (t[k].kind == Kind::Open || IsLineEndToken(t[k])) return m;
            if (t[k].kind == Kind::Close)
                return k > open + 1 && BytesOf(t, open + 1, k) <= TextStage::kMaxRubyPart ? k : m;
        }
        return m;
    };
    // Writes the base, then the reading between full-width parentheses in rp tags for readers
    // without ruby support. Escape sequences in both parts are dropped, since emit and tag write
    // the switches that are needed around the added tags.
    const auto ruby = [&](std::size_t baseFrom, std::size_t open, std::size_t close) {
        tag("<ruby>");
        for (std::size_t k = baseFrom; k < open; ++k)
            if (t[k].kind != Kind::Shift) emit(t[k]);
        tag("<rp>");
        paren(true);
        tag("</rp><rt>");
        for (std::size_t k = open + 1; k < close; ++k)
            if (t[k].kind != Kind::Shift) emit(t[k]);
        tag("</rt><rp>");
        paren(false);
        tag("</rp></ruby>");
    };
    std::size_t done = 0;  // tokens before this were taken by a rule
    std::size_t i = 0;
    while (i < m) {
        outAt[i] = out.size();
        outModeAt[i] = outMode;
        const Token& c = t[i];
        if (c.kind == Kind::Shift) {
            out += c.bytes;
            outMode = c.mode;
            ++i;
            continue;
        }
        // With a bar the base may be any characters up to the 《, not just kanji, but no second bar
        // and no line end. When the rule holds, the bar itself is not written; when it fails,
        // control falls through and the bar is copied like other text.
        if (layout.ruby && (c.kind == Kind::Bar || (c.kind == Kind::Ascii && c.bytes == "|"))) {
            std::size_t open = i + 1;
            while (open < m && t[open].kind != Kind::Open && t[open].kind != Kind::Bar &&
                   !(t[open].kind == Kind::Ascii && t[open].bytes == "|") && !IsLineEndToken(t[open]))
                ++open;
            if (open < m && t[open].kind == Kind::Open && open > i + 1 &&
                BytesOf(t, i + 1, open) <= TextStage::kMaxRubyPart) {
                const std::size_t close = closeOf(open);
                if (close < m) {
                    ruby(i + 1, open, close);
                    i = done = close + 1;
                    continue;
                }
            }
        }
        if (layout.ruby && c.kind == Kind::Open) {
            // Without a bar the base is the run of kanji right before the 《. For 漢字《かんじ》 the
            // tokens are 0 to 6: `from` goes from 2 back to 0, `close` is 6, and the walk goes on
            // at 7. Stopping at `done` keeps characters already used by an earlier rule out of the
            // base, and keeps `from` on a token whose outAt was recorded.
            std::size_t from = i;
            while (from > done && t[from - 1].kind == Kind::Kanji) --from;
            const std::size_t close = closeOf(i);
            if (from < i && BytesOf(t, from, i) <= TextStage::kMaxRubyPart && close < m) {
                // The base has already been copied as plain text; cut it off and restore the mode
                // of that point before writing it again inside the ruby tags.
                out.resize(outAt[from]);
                outMode = outModeAt[from];
                ruby(from, i, close);
                i = done = close + 1;
                continue;
            }
        }
        if (layout.links && c.kind == Kind::Ascii && c.bytes == "h") {
            // Eight tokens are enough to tell the longer scheme. The comparison is case-sensitive,
            // and an escape sequence in between ends the run because it is not Ascii.
            std::string rest;
            for (std::size_t k = i; k < m && t[k].kind == Kind::Ascii && rest.size() < 8; ++k)
                rest += t[k].bytes;
            const std::size_t scheme = rest.starts_with("https://") ? 8 : rest.starts_with("http://") ? 7 : 0;
            if (scheme != 0) {
                const std::string allowed =
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!$&'()*+,;=%";
                std::size_t end = i + scheme;
                while (end < m && t[end].kind == Kind::Ascii &&
                       allowed.find(t[end].bytes) != std::string::npos)
                    ++end;
                std::string url;
                for (std::size_t k = i + scheme; k < end; ++k) url += t[k].bytes;
                if (url.size() <= TextStage::kMaxAddress) {
                    for (;;) {
                        if (url.empty()) break;
                        const char last = url.back();
                        const auto count = [&](char x) { return std::count(url.begin(), url.end(), x); };
                        if (std::string(".,:;!?'").find(last) != std::string::npos ||
                            (last == ')' && count(')') > count('('))) {
                            url.pop_back();
                            --end;
                        } else {
                            break;
                        }
                    }
                }
                // A bare scheme, or an address over the limit, makes no link; its `h` is then
                // copied like any other character.
                if (!url.empty() && end - i - scheme <= TextStage::kMaxAddress) {
                    if (iso && outMode != c.mode) {
                        out += c.mode;
                        outMode = c.mode;
                    }
                    std::string href;
                    std::string shown;
                    for (std::size_t k = i; k < end; ++k) {
                        // An attribute value needs `&amp;` in either case, while the shown text
                        // follows layout.escape.
                        href += t[k].bytes == "&" ? "&amp;" : t[k].bytes;
                        shown += reference(t[k]);
                    }
                    out += "<a href=\"" + href + "\">" + shown + "</a>";
                    i = done = end;
                    continue;
                }
            }
        }
        emit(c);
        ++i;
    }
    // Ends the output in the mode the source piece ends in, since a rule may have dropped the last
    // escape sequence or added its own. The next piece relies on this: it starts with outMode
    // equal to `mode`.
    if (iso && outMode != (m > 0 ? t[m - 1].mode : mode)) out += m > 0 ? t[m - 1].mode : mode;
    if (m > 0) mode = t[m - 1].mode;
    return out;
}

}  // namespace

std::string ReadParagraph(const std::string& source, std::int64_t& offset, std::int64_t size,
                          const Layout& layout) {
    if (offset > size) return {};
    const std::string separator = layout.lineEnd + layout.lineEnd;
    const auto window = static_cast<std::int64_t>(separator.size());
    std::int64_t length = size - offset;
    // One past the size is the mark for nothing left; it stays when no separator is found and ends
    // the loop in Body.
    std::int64_t next = size + 1;
    for (std::int64_t p = offset; p <= size; ++p) {
        std::string bytes;
        for (std::int64_t i = p; i < p + window && i < size; ++i)
            bytes += source[static_cast<std::size_t>(i)];
        // The separator must lie wholly before `size`. For "a\r\n\r\nb" it is found at 1, so the
        // paragraph is "a\r\n", 3 bytes with the first line end kept, and the offset becomes 5.
        // The next call returns "b" and sets the offset to 7, past the size of 6.
        if (p + window <= size && bytes == separator) {
            length = p - offset + static_cast<std::int64_t>(layout.lineEnd.size());
            next = p + window;
            break;
        }
    }
    std::string paragraph = source.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    // Text after a 0x00 is lost up to the end of this paragraph only; the offset still moves to
    // the next one.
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
        // An empty line gets its mark whatever stands around it. Handling it here also means that
        // line.back() below has a character to read.
        if (at == 0) {
            output += "<br>";
            output += layout.lineEnd;
            rest = rest.substr(layout.lineEnd.size());
            continue;
        }
        const std::string line = rest.substr(0, at);
        output += line;
        rest = rest.substr(at + layout.lineEnd.size());
        // No mark goes beside a tag: "a\r\nb\r\n<p>" becomes "a<br>\r\nb\r\n<p>". Text after the
        // last line end gets none either. As `rest` was cut after the break, the next search reads
        // Shift_JIS afresh from the start of the line.
        if (line.back() != '>' && (rest.empty() || rest.front() != '<')) output += "<br>";
        output += layout.lineEnd;
    }
}

std::string Rewritten(const std::string& text, const Layout& layout) {
    std::string mode = kAscii;
    return RewritePiece(text, layout, mode);
}

namespace {

// A paragraph marked up with its text rewritten: the lines and their br marks are those of the
// text as the source holds it, where with escape its "<" and ">" are no tags; "<p>" and "</p>"
// still are.
std::string TagRewritten(const std::string& paragraph, bool tagP, bool tagBr, const Layout& layout,
                         std::string& mode) {
    const bool userTags = !layout.escape;
    std::string output = tagP ? "<p>" + layout.lineEnd : "";
    std::string rest = paragraph;
    for (;;) {
        const auto at = FindLineBreak(rest, layout);
        if (at == std::string::npos) {
            output += RewritePiece(rest, layout, mode);
            break;
        }
        const std::string line = rest.substr(0, at);
        rest = rest.substr(at + layout.lineEnd.size());
        // Rewriting line by line keeps ruby and links from crossing a break. The tests below look
        // at the source line, not at this output, so a `>` that comes from an added `</a>` or
        // `</ruby>` does not suppress a br.
        output += RewritePiece(line, layout, mode);
        const bool endsTag = !line.empty() && userTags && line.back() == '>';
        // After the last line end comes `</p>` when tagP is set, which counts as a tag: "a\r\n"
        // then gets no br, but does get one without tagP.
        const bool nextTag = rest.empty() ? tagP : userTags && rest.front() == '<';
        if (tagBr && (line.empty() || (!endsTag && !nextTag))) output += "<br>";
        output += RewritePiece(layout.lineEnd, layout, mode);
    }
    if (tagP) output += "</p>" + layout.lineEnd;
    return output;
}

bool Rewrites(const Layout& layout) {
    return layout.escape || layout.links || layout.ruby;
}

std::string TagParagraphIn(const std::string& source, std::int64_t& offset, std::int64_t size, bool tagP,
                           bool tagBr, const Layout& layout, std::string& mode) {
    std::string text = ReadParagraph(source, offset, size, layout);
    // An empty paragraph gives nothing at all, not even an empty pair of p tags.
    if (text.empty()) return {};
    if (Rewrites(layout)) return TagRewritten(text, tagP, tagBr, layout, mode);
    // The p tags go in before the br marks, so that InsertBr sees them: the "<p>" line ends in `>`
    // and the last line of text is followed by `<`, and neither gets a br.
    if (tagP) text = "<p>" + layout.lineEnd + text + "</p>" + layout.lineEnd;
    if (tagBr) text = InsertBr(text, layout);
    return text;
}

}  // namespace

std::string TagParagraph(const std::string& source, std::int64_t& offset, std::int64_t size, bool tagP,
                         bool tagBr, const Layout& layout) {
    // Each paragraph starts in ASCII mode, whatever mode the one before it ended in.
    std::string mode = kAscii;
    return TagParagraphIn(source, offset, size, tagP, tagBr, layout, mode);
}

std::string Body(const std::string& source, bool tagP, bool tagBr, const Layout& layout) {
    const auto size = static_cast<std::int64_t>(source.size());
    std::int64_t offset = 0;
    std::string body;
    // Runs once even for an empty source, where ReadParagraph moves the offset from 0 to 1 and the
    // body stays empty. It ends because each read moves the offset forward.
    do {
        body += TagParagraph(source, offset, size, tagP, tagBr, layout);
    } while (offset <= size);
    return body;
}

Text TextOf(const std::string& source, const ConversionOptions& options) {
    Text text;
    text.options = options;
    // A UTF-16 mark overrides the options: the text becomes UTF-8, the declared index is fixed and
    // detection from the source is off.
    if (source.starts_with("\xFF\xFE") || source.starts_with("\xFE\xFF")) {
        text.utf16 = true;
        text.bytes = Utf8OfUtf16(source, source[0] == '\xFE');
        text.options.charCodeIndex = 3;
        text.options.charCodeFromSource = false;
    } else {
        text.bytes = source.starts_with("\xEF\xBB\xBF") ? source.substr(3) : source;
        if (options.charCodeFromSource) {
            // Detection sees the start of the source with its byte order mark still on, and the
            // index from the options stays when nothing is found.
            const std::string head = source.substr(0, std::min(source.size(), kDetectionBytes));
            if (const auto found = DeclaredEncodingOf(DetectEncoding(head)))
                text.options.charCodeIndex = static_cast<std::int32_t>(*found);
        }
    }
    const std::int32_t declared = text.options.charCodeIndex;
    text.layout.shiftJis = !text.utf16 && !(text.options.charCode && (declared == 2 || declared == 3));
    text.layout.escape = options.escape;
    text.layout.links = options.links;
    text.layout.ruby = options.ruby;
    const bool utf8 = text.utf16 || source.starts_with("\xEF\xBB\xBF");
    // UTF-8 by byte order mark wins over the declared index, which counts only when charCode is on
    // and the index is not negative.
    text.layout.encoding = utf8                                     ? Encoding::Utf8
                           : text.options.charCode && declared >= 0 ? DeclaredEncoding(declared)
                                                                    : Encoding::ShiftJis;
    // The first line end decides for the whole text: "a\rb\r\n" is read with CR. A text that has
    // none, or starts with CR LF, keeps the default of the layout.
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
    // Built from text.options and not from the options passed in, so the frame gets the encoding
    // index TextOf settled on.
    FileProc frame = MakeFileProc(text.options, testing::BytesAsTyped());
    frame.layout.lineEnd = text.layout.lineEnd == "\n"   ? LineEnd::Lf
                           : text.layout.lineEnd == "\r" ? LineEnd::Cr
                                                         : LineEnd::CrLf;
    return frame.GetFrame(0) + Body(text.bytes, options.tagP, options.tagBr, text.layout) + frame.GetFrame(1);
}

}  // namespace kovrin::reference
