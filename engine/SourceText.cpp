/*
 * Decides from a source's first bytes how it is read as text, and settles the options, head
 * encoding and layout that go with it. A UTF-16 source is read through a view that converts it to
 * UTF-8 piece by piece, a marked UTF-8 source through one that skips the mark, and other sources
 * directly. The result points to the source or to a view over it, so the source must outlive it.
 */
#include "engine/SourceText.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/EncodingDetector.h"
#include "engine/FileError.h"

namespace kovrin {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::int64_t kUtf16MarkLength = 2;

}  // namespace

ByteOrderMark ByteOrderMarkOf(std::string_view head) {
    if (head.starts_with(kUtf8Mark)) return ByteOrderMark::Utf8;
    if (head.starts_with("\xFF\xFE")) return ByteOrderMark::Utf16Le;
    if (head.starts_with("\xFE\xFF")) return ByteOrderMark::Utf16Be;
    return ByteOrderMark::None;
}

std::int64_t SourceFrom::Length() {
    const std::int64_t length = file_.Length();
    // A negative length is a failure and passes through unchanged; a file shorter than the skip
    // counts as empty.
    return length < 0 ? length : std::max<std::int64_t>(length - skip_, 0);
}

std::int64_t SourceFrom::ReadAt(std::int64_t offset, char* buffer, std::int64_t count) {
    return file_.ReadAt(offset + skip_, buffer, count);
}

Utf16Source::Utf16Source(SourceFile& file, std::int64_t size, bool bigEndian, const TextEncoder& encoder,
                         std::size_t pieceSize)
    : file_(file),
      size_(size),
      bigEndian_(bigEndian),
      encoder_(encoder),
      // Four bytes at least, so that a piece converts something whatever the last one left.
      pieceSize_(std::max<std::size_t>(pieceSize, 4)) {
    Restart();
}

// Goes back to just after the mark. `failed_` is left set, so a failed conversion is not resumed
// from the start.
void Utf16Source::Restart() {
    next_ = kUtf16MarkLength;
    carried_.clear();
    utf8_.clear();
    utf8Start_ = 0;
    ended_ = false;
}

bool Utf16Source::Advance() {
    if (ended_ || failed_) return false;
    const std::size_t carried = carried_.size();
    // The clamp at 0 covers a `next_` already past the size.
    const auto want = static_cast<std::size_t>(
        std::clamp<std::int64_t>(size_ - next_, 0, static_cast<std::int64_t>(pieceSize_)));
    std::string bytes = std::move(carried_);
    bytes.resize(carried + want);
    std::size_t filled = 0;
    while (filled < want) {
        const std::int64_t got =
            file_.ReadAt(next_ + static_cast<std::int64_t>(filled), bytes.data() + carried + filled,
                         static_cast<std::int64_t>(want - filled));
        if (got < 0) {
            failed_ = true;
            return false;
        }
        if (got == 0) break;  // shorter than its size: the reader that takes this text finds it so
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(carried + filled);
    next_ += static_cast<std::int64_t>(filled);
    // A short read ends the text as the size does; the encoder then replaces a cut-off unit
    // instead of leaving it for a next piece.
    ended_ = next_ >= size_ || filled < want;
    std::size_t used = 0;
    // Must come before `utf8_` is replaced, as it adds the old piece's length. With 4-byte pieces,
    // 61 00 3D D8 | 00 DE gives "a" and carries 3D D8; the next piece joins 3D D8 00 DE into one
    // character starting at UTF-8 offset 1.
    utf8Start_ += static_cast<std::int64_t>(utf8_.size());
    utf8_ = encoder_.Utf8FromUtf16OrReplace(bytes, bigEndian_, ended_, used);
    carried_ = bytes.substr(used);
    return true;
}

std::int64_t Utf16Source::Length() {
    // -2 stands for not yet counted. Counting converts the whole source once, and the result is
    // kept, even a failure's -1.
    if (length_ == -2) {
        Restart();
        while (Advance()) {
        }
        length_ = failed_ ? -1 : utf8Start_ + static_cast<std::int64_t>(utf8_.size());
        Restart();
    }
    return length_;
}

std::int64_t Utf16Source::ReadAt(std::int64_t offset, char* buffer, std::int64_t count) {
    // Only the current piece is held, so a step back before it converts again from the start;
    // reading forward avoids that.
    if (offset < utf8Start_) Restart();
    // A loop, since one piece may end before the offset or yield no text at all.
    while (offset >= utf8Start_ + static_cast<std::int64_t>(utf8_.size())) {
        if (!Advance()) return failed_ ? -1 : 0;
    }
    const auto at = static_cast<std::size_t>(offset - utf8Start_);
    // Stops at the end of the current piece, so a caller wanting more has to ask again.
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(utf8_.size() - at)));
    if (n > 0) std::memcpy(buffer, utf8_.data() + at, n);
    return static_cast<std::int64_t>(n);
}

SourceText OpenSourceText(SourceFile& source, std::int64_t size, const ConversionOptions& options,
                          const TextEncoder& encoder) {
    SourceText text;
    text.options = options;
    text.file = &source;
    text.size = size;
    // The first min(size, kDetectionBytes) bytes, as long as `headReader` is not read again.
    SourceReader headReader(source, size, kDetectionBytes);
    const auto headLength = std::min<std::int64_t>(size, kDetectionBytes);
    const std::string_view head =
        headReader.Fetch(0, headLength).substr(0, static_cast<std::size_t>(headLength));
    const ByteOrderMark mark = ByteOrderMarkOf(head);
    std::optional<LineEnd> lineEnd;
    if (mark == ByteOrderMark::Utf16Le || mark == ByteOrderMark::Utf16Be) {
        text.view = std::make_unique<Utf16Source>(source, size, mark == ByteOrderMark::Utf16Be, encoder);
        text.file = text.view.get();
        text.size = text.view->Length();
        if (text.size < 0) throw FileError(ReportedOr(source.LastFailure(), FileStep::ReadSource));
        // The text handed on is UTF-8 whatever the options chose, so the declared encoding must
        // follow it.
        text.options.charCodeIndex = static_cast<std::int32_t>(Encoding::Utf8);
        text.options.charCodeFromSource = false;
        text.headEncoding = Encoding::Utf8;
        text.layout.rule = BreakRule::EveryLineEnd;
        text.layout.encoding = Encoding::Utf8;
    } else {
        if (mark == ByteOrderMark::Utf8) {
            const auto skip = static_cast<std::int64_t>(kUtf8Mark.size());
            text.view = std::make_unique<SourceFrom>(source, skip);
            text.file = text.view.get();
            text.size = size - skip;
        }
        // Nearly every text has its first line end in its first bytes.
        lineEnd = LineEndIn(head.substr(static_cast<std::size_t>(size - text.size)), headLength == size);
        if (options.charCodeFromSource) {
            // Where detection names no encoding, the index chosen in the options stays. This has
            // to precede the calls below, which read that index.
            if (const std::optional<Encoding> found = DeclaredEncodingOf(DetectEncoding(head)))
                text.options.charCodeIndex = static_cast<std::int32_t>(*found);
        }
        text.headEncoding = HeadEncoding(text.options);
        text.layout.rule = BreakRuleFor(text.options);
        text.layout.encoding = mark == ByteOrderMark::Utf8 ? Encoding::Utf8 : TextEncodingFor(text.options);
    }
    // Searches the text itself when the head settled nothing, and for UTF-16, whose raw head was
    // not searched.
    text.layout.lineEnd = lineEnd ? *lineEnd : FindLineEnd(*text.file, text.size);
    return text;
}

}  // namespace kovrin
