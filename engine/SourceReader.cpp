/*
 * Serves a source of fixed size from one buffer that slides over it. Refill runs when Fetch cannot
 * answer from the buffer: it moves the bytes held from the wanted position on to the front, then
 * reads behind them until the target is reached. A read that fails or comes up empty before that
 * ends in FileError.
 */
#include "engine/SourceReader.h"

#include <algorithm>
#include <cstring>

#include "engine/FileError.h"

namespace kovrin {

SourceReader::SourceReader(SourceFile& file, std::int64_t size, std::size_t blockSize)
    : file_(file), size_(size), blockSize_(std::max<std::size_t>(blockSize, 1)) {}

// Fetch when the bytes wanted are not all at hand.
std::string_view SourceReader::Refill(std::int64_t pos, std::int64_t want) {
    if (pos < 0 || pos > size_) throw FileError("read position outside the source");
    // Near the end only the rest counts: with size 100, position 90 and 50 bytes wanted, this is
    // 10.
    const std::int64_t needed = std::min(std::max<std::int64_t>(want, 0), size_ - pos);
    const std::int64_t bufferEnd = bufferStart_ + static_cast<std::int64_t>(bufferLength_);

    if (pos < bufferStart_ || pos + needed > bufferEnd) {
        // Keep what is still wanted, so each byte of the file is read once.
        const auto block = static_cast<std::int64_t>(blockSize_);
        std::size_t kept = 0;
        const char* keptBytes = nullptr;
        if (pos >= bufferStart_ && pos < bufferEnd) {
            kept = static_cast<std::size_t>(bufferEnd - pos);
            keptBytes = buffer_.get() + (pos - bufferStart_);
        }
        // The bytes kept number fewer than `needed` here, so they fit the target and the copies
        // below cannot overrun.
        const auto target = static_cast<std::size_t>(std::min(std::max(block, needed), size_ - pos));
        if (capacity_ < target) {
            // Only the padding is cleared: the reads fill the rest before it is handed out.
            auto larger = std::make_unique_for_overwrite<char[]>(target + kPadding);
            std::memset(larger.get() + target, 0, kPadding);
            if (kept > 0) std::memcpy(larger.get(), keptBytes, kept);
            buffer_ = std::move(larger);
            capacity_ = target;
        } else if (kept > 0) {
            // Old and new place can overlap in the one buffer, which memcpy does not allow.
            std::memmove(buffer_.get(), keptBytes, kept);
        }
        // Start and length are set before reading and grow with each read, so an exception leaves
        // them describing only bytes that are there.
        bufferStart_ = pos;
        bufferLength_ = kept;
        while (bufferLength_ < target) {
            const std::int64_t got = file_.ReadAt(bufferStart_ + static_cast<std::int64_t>(bufferLength_),
                                                  buffer_.get() + bufferLength_,
                                                  static_cast<std::int64_t>(target - bufferLength_));
            if (got < 0) throw FileError(ReportedOr(file_.LastFailure(), FileStep::ReadSource));
            if (got == 0) throw FileError(FileFailure{FileStep::ReadSource, FileRefusal::Shrank});
            bufferLength_ += static_cast<std::size_t>(got);
        }
    }
    const auto at = static_cast<std::size_t>(pos - bufferStart_);
    return {buffer_.get() + at, bufferLength_ - at};
}

}  // namespace kovrin
