#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Options.h"
#include "engine/SourceReader.h"
#include "engine/TextLayout.h"

namespace kovrin {

// The byte order mark a source begins with, if any.
enum class ByteOrderMark : std::uint8_t { None, Utf8, Utf16Le, Utf16Be };

// The mark at the start of `head`, the first bytes of a source.
ByteOrderMark ByteOrderMarkOf(std::string_view head);

// The bytes of a source from `skip` on.
class SourceFrom final : public SourceFile {
public:
    SourceFrom(SourceFile& file, std::int64_t skip) : file_(file), skip_(skip) {}

    std::int64_t Length() override;
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override;

private:
    SourceFile& file_;
    std::int64_t skip_;
};

// A UTF-16 source after its byte order mark, read as UTF-8: the text module converts it a piece
// at a time as it is read forward, so memory stays the same whatever the source's size. A read
// before the piece at hand starts the conversion over from the beginning.
class Utf16Source final : public SourceFile {
public:
    static constexpr std::size_t kDefaultPieceSize = std::size_t{64} << 10;

    // `size`: the source's length in bytes, its mark included.
    Utf16Source(SourceFile& file, std::int64_t size, bool bigEndian, const TextEncoder& encoder,
                std::size_t pieceSize = kDefaultPieceSize);

    // The length of the UTF-8, converted through the whole source once at the first call; -1
    // when the source cannot be read.
    std::int64_t Length() override;
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override;

private:
    void Restart();
    // Converts the next piece into utf8_; false when the source is used up or cannot be read.
    bool Advance();

    SourceFile& file_;
    std::int64_t size_;
    bool bigEndian_;
    const TextEncoder& encoder_;
    std::size_t pieceSize_;
    std::int64_t length_ = -2;  // -2: not measured yet
    std::int64_t next_ = 0;     // the source's next byte to read
    std::string carried_;       // bytes read but left to begin the next piece
    std::string utf8_;          // the piece converted last
    std::int64_t utf8Start_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// A source as a run marks it up, and what that makes of the run's options.
struct SourceText {
    std::unique_ptr<SourceFile> view;            // the text where it is not the source's bytes as they are
    SourceFile* file = nullptr;                  // the text: the source itself or `view`
    std::int64_t size = 0;                       // the text's length
    ConversionOptions options;                   // the run's, with the encoding the page declares settled
    Encoding headEncoding = Encoding::ShiftJis;  // the encoding of the head's title and href
    TextLayout layout;
};

// What a run with `options` makes of `source`, `size` bytes long, from its first bytes:
// - A UTF-8 byte order mark is no part of the text. A UTF-16 one, in either order, makes the text
//   the source's UTF-8, converted by `encoder` (malformed units as U+FFFD): the page is UTF-8 and
//   its meta element names utf-8 whatever the options select.
// - With options.charCodeFromSource the page declares what DetectEncoding finds in the source's
//   first kDetectionBytes, or options.charCodeIndex's encoding where they can't tell.
// - The layout: the rule that the declared encoding asks for (every line end for UTF-16), the
//   encoding the text is read in (TextEncodingFor; UTF-8 after either byte order mark), and the
//   line end the text begins with.
// Throws FileError when the source cannot be read.
SourceText OpenSourceText(SourceFile& source, std::int64_t size, const ConversionOptions& options,
                          const TextEncoder& encoder);

}  // namespace kovrin
