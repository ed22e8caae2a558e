#pragma once

#include <streambuf>
#include <string>

// The standard handles of a Windows console program as streams of UTF-8 text, for cli::Main.
namespace kovrin::cli {

// Writes UTF-8 text to a standard handle. On a console it goes as UTF-16 (WriteConsoleW), so
// every character shows as itself whatever the console's code page (cmd.exe and PowerShell on
// Japanese Windows start with 932); to a pipe or a file it goes as the UTF-8 bytes, unchanged.
class ConsoleOutputBuffer final : public std::streambuf {
public:
    explicit ConsoleOutputBuffer(void* handle);
    ~ConsoleOutputBuffer() override;
    ConsoleOutputBuffer(const ConsoleOutputBuffer&) = delete;
    ConsoleOutputBuffer& operator=(const ConsoleOutputBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    bool Flush();

    void* handle_;
    bool console_;
    std::string pending_;  // UTF-8 not yet handed on; on a console a cut-off character waits here
};

// Reads UTF-8 text from a standard handle: a console's typed lines (ReadConsoleW), with the line
// ending "\r\n" given as "\n"; from a pipe or a file the bytes unchanged.
class ConsoleInputBuffer final : public std::streambuf {
public:
    explicit ConsoleInputBuffer(void* handle);
    ConsoleInputBuffer(const ConsoleInputBuffer&) = delete;
    ConsoleInputBuffer& operator=(const ConsoleInputBuffer&) = delete;

protected:
    int_type underflow() override;

private:
    void* handle_;
    bool console_;
    std::string buffer_;
    wchar_t highSurrogate_ = 0;  // the first half of a character whose second half comes next
};

}  // namespace kovrin::cli
