#pragma once

namespace kovrin::win32 {

// The program's start: the common controls, the main window and the message loop. An exception
// that escapes start-up is shown in the error box. Returns 0 when the main window has been closed
// or start-up has failed; the quit button ends the process from inside the loop instead.
int Start();

}  // namespace kovrin::win32
