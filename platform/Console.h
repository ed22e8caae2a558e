#pragma once

namespace kovrin::platform {

// True when the program's standard input is a terminal (a console on Windows), so that a
// question can be asked there and answered by a person.
bool StandardInputIsTerminal();

// Readies the standard streams for a command line program, as the first thing it does: a
// standard stream the program was started without is noted, and on Linux its descriptor (0, 1
// or 2) is opened on /dev/null, so that no file the program opens later takes that number (a
// message meant for the terminal would go into it, a read of standard input would read it); a
// write to a closed pipe fails with an error the program reports, instead of ending it at once.
void PrepareStandardStreams();

// Whether standard input (output) was closed when the program started: reading (writing) it is
// then an error. Noted by PrepareStandardStreams; false in a program that has not called it.
bool StandardInputWasClosed();
bool StandardOutputWasClosed();

}  // namespace kovrin::platform
