#include "platform/Console.h"

#include <windows.h>

namespace kovrin::platform {

bool StandardInputIsTerminal() {
    // NUL is a character device too; only a console has a console mode.
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != nullptr && input != INVALID_HANDLE_VALUE && ::GetFileType(input) == FILE_TYPE_CHAR &&
           ::GetConsoleMode(input, &mode) != 0;
}

void PrepareStandardStreams() {
    // Nothing to do: a write to a pipe whose reader has gone fails with ERROR_NO_DATA, which the
    // program reports; no signal ends it.
}

}  // namespace kovrin::platform
