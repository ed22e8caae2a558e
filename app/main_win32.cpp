#include <windows.h>

#include "win32/Startup.h"

// The instance handles and the show state the system passes are not used; the command line is
// read whole, program name included.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // DLLs come from the system folder only, never from the program's own folder (a Downloads
    // folder may hold anything) or the current one. Before anything loads one: the DLLs beyond
    // those Windows always takes from its own folder are delay-loaded (win32/CMakeLists.txt).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return kovrin::win32::Start(GetCommandLineW());
}
