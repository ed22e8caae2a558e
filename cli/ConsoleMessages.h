#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "engine/ConversionRun.h"

namespace kovrin::cli {

// What to do when the save file already exists.
enum class Overwrite {
    Replace,  // -f: replace it without asking
    Ask,      // standard input is a terminal: ask there
    Keep,     // nobody to ask: keep the file, so the source is not converted
};

// The run's message boxes on a console: each text goes to `err` as one line, prefixed by the
// program's name and the path it concerns; success prints nothing.
class ConsoleMessages : public MessageService {
public:
    ConsoleMessages(std::ostream& err, std::istream& in, Overwrite overwrite);

    // The paths of the run about to start; a text that names neither concerns the source.
    void SetPaths(const std::filesystem::path& source, const std::filesystem::path& save);

    Answer Show(const std::string& text, const std::string& caption, Buttons buttons) override;

private:
    std::string Line(const std::string& text) const;

    std::ostream& err_;
    std::istream& in_;
    Overwrite overwrite_;
    std::filesystem::path source_;
    std::filesystem::path save_;
};

}  // namespace kovrin::cli
