#include <windows.h>

#include "win32/Startup.h"

// What the system passes (instance handles, command line, show state) is not used: Kovrin takes
// no arguments.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return kovrin::win32::Start();
}
