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

// Runs the built kovrin-convert with `args` (UTF-8) in `folder`. Standard input is /dev/null (NUL
// on Windows), or a pipe holding `input`; neither is a terminal.
Outcome RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::optional<std::string>& input = std::nullopt);

}  // namespace kovrin::cli::test
