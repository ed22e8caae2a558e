#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace kovrin::win32 {

// The program's start: the common controls, the services of the runs (the file layer and the
// encoder of typed text), the main window and the message loop. The arguments on `commandLine`
// (the process's whole command line, as "Open with" starts it) go to the window's model, which
// may take the first as a source file. An exception that escapes start-up is shown in the error
// box. Returns 0 when the main window has been closed or start-up has failed; the quit button ends
// the process from inside the loop instead, through the standard library's exit.
int Start(std::wstring_view commandLine);

// The arguments on a command line after the program's name, split as the system splits them.
std::vector<std::filesystem::path> Arguments(std::wstring_view commandLine);

}  // namespace kovrin::win32
