#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovrin::cli::test {

// How the program ended and what it printed.
struct Outcome {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Where the program's standard output goes.
enum class Output {
    Captured,    // a file, read into Outcome::out
    DiskFull,    // /dev/full: every write fails for want of room (on Windows, which has no such
                 // device, a handle on a file that refuses every write)
    ClosedPipe,  // a pipe whose reading end is closed
    None,        // no standard output at all: the descriptor is closed (Windows: no handle)
};

// Runs the built kovrin-convert with `args` (UTF-8) in `folder`. Standard input is /dev/null (NUL
// on Windows), or a pipe holding `input`; neither is a terminal. With `noInput` the program starts
// without standard input (its descriptor closed; on Windows no handle).
Outcome RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::optional<std::string>& input = std::nullopt, Output output = Output::Captured,
                   bool noInput = false);

}  // namespace kovrin::cli::test
