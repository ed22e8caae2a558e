#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kovrin::cli::test {

// A fresh temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }

    // Writes `bytes` to `name` (relative to the root), making folders as needed.
    void Write(const std::filesystem::path& name, const std::string& bytes) const;
    // The bytes of `name`; fails the test when it cannot be read.
    std::string Read(const std::filesystem::path& name) const;
    // Every file and folder below the root, as generic relative paths.
    std::set<std::string> Names() const;

private:
    std::filesystem::path root_;
};

// How the program ended and what it printed.
struct Outcome {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the built kovrin-convert with `args` in `folder`. Standard input is /dev/null, or a pipe
// holding `input`; neither is a terminal.
Outcome RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::optional<std::string>& input = std::nullopt);

}  // namespace kovrin::cli::test
