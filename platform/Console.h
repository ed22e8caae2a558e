#pragma once

namespace kovrin::platform {

// True when the program's standard input is a terminal (a console on Windows), so that a
// question can be asked there and answered by a person.
bool StandardInputIsTerminal();

// Readies the standard streams for a command line program: a write to a closed pipe fails with
// an error the program reports, instead of ending it at once.
void PrepareStandardStreams();

}  // namespace kovrin::platform
