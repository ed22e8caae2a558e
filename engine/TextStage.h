#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ByteScan.h"
#include "engine/Options.h"

namespace kovrin {

class ByteSink;

// Rewrites the text of a page as it is written, as options.escape, options.links and options.ruby
// ask, reading it as `encoding`:
// - escape: & < > of one-byte text as &amp; &lt; &gt;.
// - links: "http://" or "https://" and the address characters after it (RFC 3986's unreserved
//   and reserved characters and "%"), without the . , : ; ! ? ' at its end or a ")" there that
//   closes no "(" of the address, as <a href="address">address</a>, & written &amp; in the href
//   (and in the visible text when escaping). At most kMaxAddress bytes after the scheme.
// - ruby: ｜base《reading》 (the bar full-width or "|") and base《reading》, the base then being the
//   run of kanji (ideographs, 々 〆 〇 ヶ 仝) right before 《, as
//   <ruby>base<rp>（</rp><rt>reading</rt><rp>）</rp></ruby>. Base and reading are not empty, at
//   most kMaxRubyPart bytes each, hold no CR or LF byte, and the reading no 《: anything else stays
//   as it is.
// Every byte of a character of the encoding stays a byte of that character: only one-byte
// characters are matched. ISO-2022-JP text is matched in its one-byte (ASCII) mode and, for ruby,
// in its two-byte mode; the tags are written in ASCII, with the escape sequences to leave and
// re-enter the mode the text is in.
//
// Text comes in pieces of any size; what a piece's end leaves undecided waits for the next, so the
// memory held stays below some twenty kilobytes whatever the text.
class TextStage {
public:
    static constexpr std::size_t kMaxAddress = 4096;
    static constexpr std::size_t kMaxRubyPart = 256;

    TextStage(const ConversionOptions& options, Encoding encoding);

    // Whether `options` ask for any rewriting at all.
    static bool Wanted(const ConversionOptions& options) {
        return options.escape || options.links || options.ruby;
    }

    // Appends the next bytes of the text, rewritten, to `sink`. `padded`: the 128 bytes after
    // `text` may be read (what they hold does not matter), as after a SourceReader's views.
    void Write(std::string_view text, ByteSink& sink, bool padded = false);

    // The text breaks off here (markup follows, or the text ends): nothing waits any longer, and the
    // output is back in the mode the text is in.
    void Finish(ByteSink& sink);

    // A paragraph begins, after Finish: ISO-2022-JP text is read from ASCII again, as each
    // paragraph is marked up on its own.
    void StartParagraph() {
        in_ = out_ = Mode{};
        deadRun_ = false;
    }

    // The whole of `text`, rewritten, for a text at hand in one piece.
    static std::string Rewrite(std::string_view text, const ConversionOptions& options, Encoding encoding);

private:
    struct Mode {
        char bytes[4] = {'\x1B', '(', 'B', '\0'};
        unsigned char size = 3;
        bool ascii = true;  // ASCII or JIS X 0201 Roman: one-byte text the rules read
        bool twoByte = false;
        bool operator==(const Mode& other) const {
            return size == other.size &&
                   std::string_view(bytes, size) == std::string_view(other.bytes, other.size);
        }
    };

    std::size_t Process(const char* data, std::size_t size, bool final, bool padded, ByteSink& sink);

    bool escape_;
    bool links_;
    bool ruby_;
    Encoding encoding_;
    std::string carry_;       // bytes a piece's end left undecided
    std::string scratch_;     // what the rules write, on its way to the sink
    Mode in_;                 // ISO-2022-JP: the mode the text is in
    Mode out_;                // and the one the output is in
    bool deadRun_ = false;    // the text goes on in a run of kanji too long to be a base
    bool quiet_[128] = {};    // the ASCII characters no rule looks at
    scan::ByteSet triggers_;  // and the others
};

}  // namespace kovrin
