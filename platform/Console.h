#pragma once

namespace kovrin::platform {

// True when the program's standard input is a terminal (a console on Windows), so that a
// question can be asked there and answered by a person.
bool StandardInputIsTerminal();

}  // namespace kovrin::platform
