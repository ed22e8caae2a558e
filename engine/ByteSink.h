#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kovrin {

// Takes the bytes of a document as the engine makes them. They gather in a buffer that is handed
// on whole once it holds a piece's worth, so a paragraph of any size passes through memory of a
// fixed size and the file gets few, large writes.
class ByteSink {
public:
    static constexpr std::size_t kDefaultPieceSize = std::size_t{1} << 20;

    explicit ByteSink(std::size_t pieceSize = kDefaultPieceSize) : pieceSize_(pieceSize) {}
    virtual ~ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    // Room for `count` more bytes after those held, for the engine to write into directly; then
    // Extend says where what it wrote ends. The room stays valid until the next call that adds
    // bytes or hands them on.
    char* Room(std::size_t count) {
        if (capacity_ - size_ < count) Grow(count);
        return buffer_.get() + size_;
    }

    // The bytes held now end at `end`, in the room last given.
    void Extend(const char* end) { size_ = static_cast<std::size_t>(end - buffer_.get()); }

    // How many bytes are held; TakeBack(Size()) later drops what was added in between, as long as
    // nothing was handed on.
    std::size_t Size() const { return size_; }
    void TakeBack(std::size_t size) { size_ = size; }

    void Append(std::string_view bytes) {
        char* const at = Room(bytes.size());
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        size_ += bytes.size();
        FlushIfFull();
    }

    void FlushIfFull() {
        if (size_ >= pieceSize_) Flush();
    }

    // Hands on whatever the buffer holds.
    void Flush() {
        if (size_ == 0) return;
        Deliver(std::string_view(buffer_.get(), size_));
        size_ = 0;
    }

protected:
    // Receives the next piece of the document. Throws when it cannot take it.
    virtual void Deliver(std::string_view piece) = 0;

private:
    void Grow(std::size_t count) {
        // Where pieces are bounded, straight to room for a piece beyond anything short of a piece:
        // the buffer then never moves, and its memory is touched once, as it is written (a page
        // fault costs more than the bytes on the page).
        std::size_t capacity = std::max(size_ + count, 2 * capacity_);
        if (pieceSize_ <= kDefaultPieceSize) capacity = std::max(capacity, 2 * pieceSize_);
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0) std::memcpy(larger.get(), buffer_.get(), size_);
        buffer_ = std::move(larger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> buffer_;  // not cleared when made: only written bytes are read
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t pieceSize_;
};

// Gathers what the engine makes into one string.
class StringSink final : public ByteSink {
public:
    StringSink() : ByteSink(std::numeric_limits<std::size_t>::max()) {}

    std::string Take() {
        Flush();
        return std::move(text_);
    }

private:
    void Deliver(std::string_view piece) override { text_ += piece; }

    std::string text_;
};

}  // namespace kovrin
