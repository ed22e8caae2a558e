#pragma once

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

// The run's message boxes on a console: each message goes to `err` as one line, the program's
// name, the path it concerns and the sentence (for a file error, the step and its cause);
// success prints nothing.
class ConsoleMessages : public MessageService {
public:
    ConsoleMessages(std::ostream& err, std::istream& in, Overwrite overwrite);

    Answer Show(const Message& message) override;

private:
    std::ostream& err_;
    std::istream& in_;
    Overwrite overwrite_;
};

}  // namespace kovrin::cli
