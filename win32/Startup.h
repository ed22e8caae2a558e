#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovrin::win32 {

// The program's start: the common controls, the main window and the message loop. A source file
// named on `commandLine` (the process's whole command line, as "Open with" starts it) is taken as
// a choice in the open dialog. An exception that escapes start-up is shown in the error box.
// Returns 0 when the main window has been closed or start-up has failed; the quit button ends
// the process from inside the loop instead.
int Start(std::wstring_view commandLine);

// The source file a command line names: its first argument after the program, made absolute as
// the open dialog gives a path; nothing without one or when it begins with "-".
std::optional<std::wstring> SourceFileArgument(std::wstring_view commandLine);

}  // namespace kovrin::win32
