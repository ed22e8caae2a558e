/*
 * Helps a test start another program on Windows: finding it, quoting its arguments, converting
 * text and setting up a pipe to it. OwnedHandle holds each pipe end and closes it exactly once.
 */
#include "tests/support/Win32Process.h"

#include <utility>

namespace kovrin::testing {

std::filesystem::path ProgramBesideThisOne(const std::wstring& fileName) {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        // A path that does not fit is cut and its length given as the full buffer size, so only a
        // smaller result is complete. Otherwise the buffer doubles, from 260 to 520 and on.
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    return std::filesystem::path(self).parent_path() / fileName;
}

namespace {

// One argument as the C runtime reads it back: in quotes, with a backslash doubled where it
// stands before a quote (or before the closing one) and each quote escaped.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    line.push_back(L'"');
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes are held back until the next character shows what they mean. For a\"b
            // one is pending at the quote, so three are written: two for the backslash and one to
            // escape the quote.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line.push_back(c);
    }
    // An argument ending in one backslash gets two here, or the closing quote would be read as
    // part of the text.
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

}  // namespace

std::wstring CommandLine(const std::filesystem::path& program, const std::vector<std::wstring>& args) {
    std::wstring line;
    AppendQuoted(line, program.native());
    for (const auto& arg : args) {
        line.push_back(L' ');
        AppendQuoted(line, arg);
    }
    return line;
}

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call only measures. As the input length is given, no closing zero is counted in
    // the result.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                             0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                          nullptr, nullptr);
    return utf8;
}

OwnedHandle::OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
    // Without this check, moving an object to itself would close the handle it is meant to keep.
    if (this != &other) {
        Reset();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void OwnedHandle::Reset() {
    if (*this) ::CloseHandle(handle_);
    handle_ = nullptr;
}

bool MakeInheritedPipe(bool childReads, InheritedPipe& pipe) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0)) return false;
    pipe.ours = OwnedHandle(childReads ? write : read);
    pipe.forChild = OwnedHandle(childReads ? read : write);
    // CreatePipe made both ends inheritable. A child that reads would otherwise also hold the
    // writing end and never see the end of its input.
    return ::SetHandleInformation(pipe.ours.Get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace kovrin::testing
