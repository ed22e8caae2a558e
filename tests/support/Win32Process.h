#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

// Starting the programs a test needs on Windows: the test programs, kovrin-convert.exe and the
// helpers are built into one folder, so each is found beside the running one.
namespace kovrin::testing {

// The program `fileName` in the folder of the running program.
std::filesystem::path ProgramBesideThisOne(const std::wstring& fileName);

// A command line for CreateProcessW that the C runtime of the started program splits back into
// exactly `program` and `args`.
std::wstring CommandLine(const std::filesystem::path& program, const std::vector<std::wstring>& args);

// Text in UTF-8 as UTF-16, and back.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// Owns a Win32 handle.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept;
    OwnedHandle& operator=(OwnedHandle&& other) noexcept;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { Reset(); }

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void Reset();

private:
    HANDLE handle_ = nullptr;
};

// A pipe whose one end a child inherits: `forChild` is inheritable, `ours` is not.
struct InheritedPipe {
    OwnedHandle ours;
    OwnedHandle forChild;
};
// The child reads (its standard input) when `childReads`, else it writes.
bool MakeInheritedPipe(bool childReads, InheritedPipe& pipe);

}  // namespace kovrin::testing
