/*
 * Passes the process's arguments and the standard C++ streams to the shared program.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/Console.h"

int main(int argc, char** argv) {
    kovrin::platform::PrepareStandardStreams();
    // With an argc of 0 the range is empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return kovrin::cli::Main(args, std::cin, kovrin::platform::StandardInputIsTerminal(), std::cout,
                             std::cerr);
}
