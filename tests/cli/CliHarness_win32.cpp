#include "tests/cli/CliHarness.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/Win32Process.h"

namespace kovrin::cli::test {

using kovrin::testing::OwnedHandle;

namespace {

// A file for the child's output, inheritable.
OwnedHandle OutputFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return OwnedHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

Outcome RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::optional<std::string>& input, Output output, bool noInput) {
    // The program's output is captured in files of a folder of its own, so the folder it works
    // in holds only what the program made.
    const kovrin::testing::TempFolder capture;
    OwnedHandle out;
    kovrin::testing::InheritedPipe closedPipe;
    if (output == Output::ClosedPipe) {
        if (kovrin::testing::MakeInheritedPipe(false, closedPipe)) closedPipe.ours.Reset();
        out = std::move(closedPipe.forChild);
    } else if (output == Output::DiskFull) {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const auto path = capture / "read-only";
        ::CloseHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        out = OwnedHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    } else if (output == Output::Captured) {
        out = OutputFile(capture / "out");
    }
    const OwnedHandle err = OutputFile(capture / "err");
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    kovrin::testing::InheritedPipe pipe;
    OwnedHandle nul;
    if (input) {
        if (!kovrin::testing::MakeInheritedPipe(true, pipe)) {
            ADD_FAILURE() << "CreatePipe failed";
            return {};
        }
    } else {
        nul = OwnedHandle(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                        OPEN_EXISTING, 0, nullptr));
    }
    if ((!out && output != Output::None) || !err || (!input && !nul)) {
        ADD_FAILURE() << "cannot set up the program's standard handles";
        return {};
    }

    std::vector<std::wstring> wideArgs;
    for (const auto& arg : args) wideArgs.push_back(kovrin::testing::Widen(arg));
    const auto program = kovrin::testing::ProgramBesideThisOne(L"kovrin-convert.exe");
    std::wstring line = kovrin::testing::CommandLine(program, wideArgs);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // No handle: the program starts without that stream. Not a null handle, for which Wine hands
    // the program this process's own stream instead.
    startup.hStdInput = noInput ? INVALID_HANDLE_VALUE : input ? pipe.forChild.Get() : nul.Get();
    startup.hStdOutput = output == Output::None ? INVALID_HANDLE_VALUE : out.Get();
    startup.hStdError = err.Get();
    PROCESS_INFORMATION started{};
    // No console of its own: standard input is never a console here. Wine now and then fails to
    // start a process under load with ERROR_INTERNAL_ERROR before the program runs at all; a start
    // that fails so is tried again, any other failure is the test's.
    bool startedOk = false;
    DWORD startError = 0;
    for (int attempt = 0; attempt < 3 && !startedOk; ++attempt) {
        startedOk = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                     nullptr, folder.c_str(), &startup, &started) != FALSE;
        startError = startedOk ? 0 : ::GetLastError();
        if (startError != ERROR_INTERNAL_ERROR) break;
        ::Sleep(200);
    }
    if (!startedOk) {
        ADD_FAILURE() << "cannot start " << program.string() << ": error " << startError;
        return {};
    }
    ::CloseHandle(started.hThread);
    const OwnedHandle process(started.hProcess);
    if (input) {
        pipe.forChild.Reset();
        // The replies fit in the pipe's buffer, and the program may never read them.
        DWORD written = 0;
        if (!input->empty())
            ::WriteFile(pipe.ours.Get(), input->data(), static_cast<DWORD>(input->size()), &written, nullptr);
        pipe.ours.Reset();
    }
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD status = 0;
    Outcome outcome;
    outcome.status = ::GetExitCodeProcess(process.Get(), &status) ? static_cast<int>(status) : -1;
    outcome.out = output == Output::Captured ? kovrin::testing::ReadBytes(capture / "out") : "";
    outcome.err = kovrin::testing::ReadBytes(capture / "err");
    return outcome;
}

}  // namespace kovrin::cli::test
