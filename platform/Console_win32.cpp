#include "platform/Console.h"

#include <windows.h>

namespace kovrin::platform {

namespace {

// A process started without a standard handle has none: GetStdHandle gives no handle.
bool IsClosed(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace

bool StandardInputIsTerminal() {
    // NUL is a character device too; only a console has a console mode.
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return !IsClosed(STD_INPUT_HANDLE) && ::GetFileType(input) == FILE_TYPE_CHAR &&
           ::GetConsoleMode(input, &mode) != 0;
}

void PrepareStandardStreams() {
    // Nothing to do: a handle number is never given to another file, and a write to a pipe whose
    // reader has gone fails with ERROR_NO_DATA, which the program reports; no signal ends it.
}

bool StandardInputWasClosed() {
    return IsClosed(STD_INPUT_HANDLE);
}

bool StandardOutputWasClosed() {
    return IsClosed(STD_OUTPUT_HANDLE);
}

}  // namespace kovrin::platform
