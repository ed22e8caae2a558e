/*
 * Carries UTF-8 text between C++ stream buffers and Windows standard handles. Each constructor
 * tests its handle once, and that result picks between UTF-16 console calls and plain byte
 * transfer. Output collects in pending_ until it reaches the threshold, the stream is synced or
 * the buffer is destroyed; Flush then hands it on. Input is fetched by underflow, one read's worth
 * at a time, into buffer_. Neither class closes its handle.
 */
#include "cli/ConsoleStreams.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/Unicode.h"

namespace kovrin::cli {
namespace {

constexpr std::size_t kFlushAt = 4096;

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a pipe or a file fails here and gets
    // the byte path.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// How many bytes at the start of `text` end on a whole UTF-8 character: a character cut off at
// the end waits for the rest of its bytes.
std::size_t WholeCharacters(const std::string& text) {
    const std::size_t size = text.size();
    // Three bytes back are enough, as a cut-off character has at most three of its four bytes. For
    // text ending in E3 81, back 1 skips 81 and back 2 finds E3, whose length 3 exceeds 2, so both
    // bytes wait.
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, size); ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

}  // namespace

ConsoleOutputBuffer::ConsoleOutputBuffer(void* handle) : handle_(handle), console_(IsConsole(handle)) {}

ConsoleOutputBuffer::~ConsoleOutputBuffer() {
    Flush();
}

ConsoleOutputBuffer::int_type ConsoleOutputBuffer::overflow(int_type c) {
    // End of file as the argument means there is no character to add, only a flush; success must
    // then return some value other than end of file.
    if (traits_type::eq_int_type(c, traits_type::eof())) return Flush() ? traits_type::not_eof(c) : c;
    pending_.push_back(traits_type::to_char_type(c));
    if (pending_.size() >= kFlushAt && !Flush()) return traits_type::eof();
    return c;
}

std::streamsize ConsoleOutputBuffer::xsputn(const char* data, std::streamsize count) {
    pending_.append(data, static_cast<std::size_t>(count));
    if (pending_.size() >= kFlushAt && !Flush()) return 0;
    return count;
}

int ConsoleOutputBuffer::sync() {
    return Flush() ? 0 : -1;
}

bool ConsoleOutputBuffer::Flush() {
    const HANDLE handle = static_cast<HANDLE>(handle_);
    if (console_) {
        const std::size_t whole = WholeCharacters(pending_);
        // A byte that is not UTF-8 shows as U+FFFD; the console has no other way to show it.
        const std::u16string utf16 =
            text::Utf16FromUtf8OrReplace(std::string_view(pending_).substr(0, whole));
        const std::wstring wide(utf16.begin(), utf16.end());
        // Removed before writing, so a failed write drops this text instead of repeating it at the
        // next flush. A cut-off character stays in front of what comes next.
        pending_.erase(0, whole);
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            if (!::WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0)
                return false;
            done += written;
        }
        return true;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < pending_.size()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(pending_.size() - done, 1 << 20));
        // A write that succeeds with zero bytes counts as failure, or the loop would never end.
        if (!::WriteFile(handle, pending_.data() + done, chunk, &written, nullptr) || written == 0) {
            ok = false;
            break;
        }
        done += written;
    }
    pending_.clear();
    return ok;
}

ConsoleInputBuffer::ConsoleInputBuffer(void* handle) : handle_(handle), console_(IsConsole(handle)) {}

ConsoleInputBuffer::int_type ConsoleInputBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const HANDLE handle = static_cast<HANDLE>(handle_);
    buffer_.clear();
    // A console read can leave nothing, for example a lone '\r' or the first half of a surrogate
    // pair, so it reads again: the return below needs at least one byte.
    while (buffer_.empty()) {
        if (console_) {
            wchar_t wide[1024];
            std::size_t start = 0;
            if (highSurrogate_ != 0) wide[start++] = std::exchange(highSurrogate_, L'\0');
            DWORD read = 0;
            if (!::ReadConsoleW(handle, wide + start, static_cast<DWORD>(std::size(wide) - start), &read,
                                nullptr) ||
                read == 0)
                return traits_type::eof();
            std::size_t count = start + read;
            // U+20BB7 arrives as D842 DFB7; if the read ends on D842, it is held back and put
            // before the next read's units, so the pair is converted whole.
            if (wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) highSurrogate_ = wide[--count];
            // A lone surrogate typed has no UTF-8 form; it reads as U+FFFD, which no answer needs.
            std::string typed = text::Utf8FromUtf16OrReplace(std::u16string(wide, wide + count));
            // Drops each '\r' without looking at what follows, so a line ending split between two
            // reads still comes out as "\n".
            typed.erase(std::remove(typed.begin(), typed.end(), '\r'), typed.end());
            buffer_ = std::move(typed);
        } else {
            char bytes[4096];
            DWORD read = 0;
            if (!::ReadFile(handle, bytes, sizeof bytes, &read, nullptr) || read == 0)
                return traits_type::eof();
            buffer_.assign(bytes, read);
        }
    }
    // The get area points into buffer_, which must stay unchanged until these bytes are used up.
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    return traits_type::to_int_type(*gptr());
}

}  // namespace kovrin::cli
