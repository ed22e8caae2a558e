/*
 * Asks isatty about standard input; an error counts as no terminal.
 */
#include "platform/Console.h"

#include <unistd.h>

namespace kovrin::platform {

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

}  // namespace kovrin::platform
