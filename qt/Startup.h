#pragma once

#include <functional>

namespace kovrin::qt {

// The program's start: the application object, its title, the main window `frmKovrin` and the
// event loop. An exception that escapes any of these is shown in the error box. Returns 0 when
// the main window has been closed or start-up has failed; the quit button ends the process
// from inside the loop instead. `beforeLoop` runs once the window exists, before it shows.
//
// Qt sees only the program's name, so none of its own options changes the window. The first
// argument, unless it begins with "-", names a source file, taken as if chosen in the open-file
// dialog (a desktop's "Open with" passes it so); every other argument is ignored.
int Start(int argc, char** argv, const std::function<void()>& beforeLoop = {});

}  // namespace kovrin::qt
