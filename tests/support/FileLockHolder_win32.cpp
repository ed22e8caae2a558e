/*
 * Holds a file by starting a helper program whose standard handles are tied to two pipes. The
 * constructor waits for one status byte on the helper's output, and '1' sets held_; Release closes
 * the helper's input pipe and then waits for the process to end.
 */
#include "tests/support/FileLockHolder.h"

#include "tests/support/Win32Process.h"

namespace kovrin::testing {

struct FileLockHolder::Child {
    OwnedHandle process;
    OwnedHandle release;  // our end of the pipe the child reads until it ends
};

FileLockHolder::FileLockHolder(const std::filesystem::path& path) : child_(std::make_unique<Child>()) {
    InheritedPipe input;
    InheritedPipe output;
    if (!MakeInheritedPipe(true, input) || !MakeInheritedPipe(false, output)) return;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.forChild.Get();
    startup.hStdOutput = output.forChild.Get();
    startup.hStdError = output.forChild.Get();
    const auto program = ProgramBesideThisOne(L"kovrin-test-hold-file.exe");
    // CreateProcessW may write into the command line it is given, so this has to be a mutable
    // string.
    std::wstring line = CommandLine(program, {path.native()});
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &started))
        return;
    ::CloseHandle(started.hThread);
    child_->process = OwnedHandle(started.hProcess);
    child_->release = std::move(input.ours);
    // Only the child keeps its ends; the status byte then arrives, or the pipe ends with the child.
    input.forChild.Reset();
    output.forChild.Reset();
    char status = 0;
    DWORD got = 0;
    held_ = ::ReadFile(output.ours.Get(), &status, 1, &got, nullptr) && got == 1 && status == '1';
}

FileLockHolder::~FileLockHolder() {
    Release();
}

void FileLockHolder::Release() {
    // Must come before the wait: the helper reads this pipe until it ends, so waiting first would
    // never return.
    child_->release.Reset();
    if (child_->process) {
        ::WaitForSingleObject(child_->process.Get(), INFINITE);
        child_->process.Reset();
    }
    held_ = false;
}

}  // namespace kovrin::testing
