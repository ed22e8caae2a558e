#include <windows.h>

#include "win32/Startup.h"

// The instance handles and the show state the system passes are not used; the command line is
// read whole, program name included.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return kovrin::win32::Start(GetCommandLineW());
}
