#pragma once

#include <functional>

namespace kovrin::qt {

class TfrmKovrin;

// The program's start: the application object, its title, the services of the runs (the file
// layer and the encoder of typed text), the main window and the event loop. An exception that
// escapes any of these is shown in the error box. Returns 0 when the main window has been closed
// or start-up has failed; the quit button ends the process from inside the loop instead, through
// the standard library's exit. `beforeLoop` runs once the window exists, before it shows.
//
// Qt sees only the program's name, so none of its own options changes the window. The arguments
// after it go to the window's model, which may take the first as a source file.
int Start(int argc, char** argv, const std::function<void(TfrmKovrin&)>& beforeLoop = {});

}  // namespace kovrin::qt
