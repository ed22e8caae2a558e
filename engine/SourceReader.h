#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/FileError.h"

namespace kovrin {

// An open source file as the file layer hands it to the engine.
class SourceFile {
public:
    virtual ~SourceFile() = default;

    // The file's length in bytes, or -1 when it cannot be taken.
    virtual std::int64_t Length() = 0;

    // Reads up to `count` bytes starting at `offset` into `buffer`. Returns the number of bytes
    // stored (0 at the end of the file), or -1 on failure.
    virtual std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) = 0;

    // What made the last failing call fail; nullopt where the file keeps no account of it.
    virtual std::optional<FileFailure> LastFailure() const { return std::nullopt; }
};

// Reads a source of a fixed size in large blocks, so the paragraph scan costs no system call per
// byte. The size given is trusted: nothing past it is ever returned, and a file that delivers
// less than it (a failed read, a source that shrank) raises FileError with the file's account.
class SourceReader {
public:
    static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;
    // Bytes after the end of every non-empty view Fetch returns that may be read, so a scan can
    // load whole vectors and copy whole words; what they hold is unspecified.
    static constexpr std::size_t kPadding = 128;

    SourceReader(SourceFile& file, std::int64_t size, std::size_t blockSize = kDefaultBlockSize);

    std::int64_t Size() const { return size_; }

    // The bytes from `pos` on that are at hand, at least min(want, Size() - pos) of them, never
    // past Size(). Requires 0 <= pos <= Size(). The view stays valid until the next call. When
    // the buffer has to move on, the bytes it holds from `pos` on stay in it, so a caller that
    // goes forward reads each byte of the file once.
    std::string_view Fetch(std::int64_t pos, std::int64_t want) {
        const std::int64_t bufferEnd = bufferStart_ + static_cast<std::int64_t>(bufferLength_);
        if (pos >= bufferStart_ && pos <= bufferEnd && want >= 0 && want <= bufferEnd - pos) {
            const auto at = static_cast<std::size_t>(pos - bufferStart_);
            return {buffer_.get() + at, bufferLength_ - at};
        }
        return Refill(pos, want);
    }

private:
    std::string_view Refill(std::int64_t pos, std::int64_t want);

    SourceFile& file_;
    std::int64_t size_;
    std::size_t blockSize_;
    std::unique_ptr<char[]> buffer_;  // capacity_ bytes, then kPadding more
    std::size_t capacity_ = 0;
    std::int64_t bufferStart_ = 0;  // file position of buffer_[0]
    std::size_t bufferLength_ = 0;  // bytes of buffer_ that hold file content
};

}  // namespace kovrin
