#include "platform/Console.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace kovrin::platform {

namespace {

bool inputWasClosed = false;
bool outputWasClosed = false;

// Opens /dev/null on descriptor `fd` if it is closed; true when it was.
bool FillIfClosed(int fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    // The lowest free descriptor is taken: this one, since those below it are open by now.
    const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
    return true;
}

}  // namespace

bool StandardInputIsTerminal() {
    return !inputWasClosed && ::isatty(STDIN_FILENO) == 1;
}

void PrepareStandardStreams() {
    inputWasClosed = FillIfClosed(STDIN_FILENO);
    outputWasClosed = FillIfClosed(STDOUT_FILENO);
    FillIfClosed(STDERR_FILENO);
    ::signal(SIGPIPE, SIG_IGN);
}

bool StandardInputWasClosed() {
    return inputWasClosed;
}

bool StandardOutputWasClosed() {
    return outputWasClosed;
}

}  // namespace kovrin::platform
