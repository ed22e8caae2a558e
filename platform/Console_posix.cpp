#include "platform/Console.h"

#include <signal.h>
#include <unistd.h>

namespace kovrin::platform {

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

void PrepareStandardStreams() {
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kovrin::platform
