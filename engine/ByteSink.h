#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

    // The bytes not yet handed on. The engine appends to it directly and may take back what it
    // appended since the last Flush.
    std::string& Buffer() { return buffer_; }

    void Append(std::string_view bytes) {
        buffer_ += bytes;
        FlushIfFull();
    }

    void FlushIfFull() {
        if (buffer_.size() >= pieceSize_) Flush();
    }

    // Hands on whatever the buffer holds.
    void Flush() {
        if (buffer_.empty()) return;
        Deliver(buffer_);
        buffer_.clear();
    }

protected:
    // Receives the next piece of the document. Throws when it cannot take it.
    virtual void Deliver(std::string_view piece) = 0;

private:
    std::string buffer_;
    std::size_t pieceSize_;
};

}  // namespace kovrin
