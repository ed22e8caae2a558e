// Converts FOLDER\in.txt into FOLDER\out.html through the Windows file layer and ends the process
// at once (TerminateProcess, as the Task Manager or a crash would) just before the save's step
// number STEP (from 0, the writes counted as one); with "in-place" no new file can be made beside
// the save file, which is then written in place. Exits 0 when the run succeeded without reaching
// that step, 1 when it failed, 2 on a wrong command line.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/ConversionRun.h"
#include "platform/Files.h"
#include "tests/support/MemoryFiles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && !(argc == 4 && std::wstring_view(argv[3]) == L"in-place")) return 2;
    const bool inPlace = argc == 4;
    const std::filesystem::path folder(argv[1]);
    const long kill = std::wcstol(argv[2], nullptr, 10);
    long at = -1;
    bool writing = false;
    kovrin::platform::SaveSettings settings;
    settings.watch = [&](kovrin::platform::SaveStep step) {
        if (inPlace && step == kovrin::platform::SaveStep::NewFile) return false;
        const bool write = step == kovrin::platform::SaveStep::Write;
        if (!(write && writing)) ++at;
        writing = write;
        if (at == kill) ::TerminateProcess(::GetCurrentProcess(), 99);
        return true;
    };
    const auto files = kovrin::platform::MakeFileService(settings);
    kovrin::testing::ScriptedMessages messages;
    const kovrin::RunEnd end =
        kovrin::RunConversion(folder / "in.txt", folder / "out.html", kovrin::ConversionOptions{}, messages,
                              *files, kovrin::testing::BytesAsTyped());
    return end == kovrin::RunEnd::Succeeded ? 0 : 1;
}
