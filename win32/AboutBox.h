#pragma once

#include <windows.h>

namespace kovrin::win32 {

// Shows the About box (window class TAboutBox) modally over `owner` and waits until it is closed
// by OK, Enter, Esc or its close box: the program's icon, name, version, credit line and
// description in a fixed dialog frame, centred on the screen the owner stands on. A new box is
// made for each showing and destroyed when it closes. Whatever was thrown while the box was
// shown is thrown from here once the box is gone.
void ShowAboutBox(HWND owner);

}  // namespace kovrin::win32
