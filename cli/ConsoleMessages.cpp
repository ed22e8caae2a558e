#include "cli/ConsoleMessages.h"

#include <istream>
#include <ostream>

#include "cli/Cli.h"

namespace kovrin::cli {

namespace {

// A reply counts as yes when its first non-blank character is "y" or "Y"; an empty line, end of
// input or anything else keeps the file.
bool IsYes(const std::string& reply) {
    const auto first = reply.find_first_not_of(" \t");
    return first != std::string::npos && (reply[first] == 'y' || reply[first] == 'Y');
}

}  // namespace

ConsoleMessages::ConsoleMessages(std::ostream& err, std::istream& in, Overwrite overwrite)
    : err_(err), in_(in), overwrite_(overwrite) {}

void ConsoleMessages::SetPaths(const std::filesystem::path& source, const std::filesystem::path& save) {
    source_ = source;
    save_ = save;
}

std::string ConsoleMessages::Line(const std::string& text) const {
    // A window text about a path is the path, an empty line and the sentence; on one console
    // line the empty line becomes ": ".
    for (const std::filesystem::path* path : {&source_, &save_}) {
        const std::string head = path->native() + "\n\n";
        if (text.compare(0, head.size(), head) == 0) {
            return std::string(kProgramName) + ": " + path->native() + ": " + text.substr(head.size());
        }
    }
    return std::string(kProgramName) + ": " + source_.native() + ": " + text;
}

Answer ConsoleMessages::Show(const std::string& text, const std::string& caption, Buttons buttons) {
    if (caption == messages::kSucceededCaption) return Answer::Ok;
    if (caption == messages::kOverwriteCaption) {
        switch (overwrite_) {
            case Overwrite::Replace:
                return Answer::Ok;
            case Overwrite::Keep:
                err_ << Line(text) << '\n' << std::flush;
                return Answer::Cancel;
            case Overwrite::Ask: {
                err_ << Line(text) << " [y/N] " << std::flush;
                std::string reply;
                if (!std::getline(in_, reply)) {
                    err_ << '\n' << std::flush;
                    return Answer::Cancel;
                }
                return IsYes(reply) ? Answer::Ok : Answer::Cancel;
            }
        }
    }
    err_ << Line(text) << '\n' << std::flush;
    // Nobody can answer a question on this line, so the safe answer is taken.
    return buttons == Buttons::OkCancel ? Answer::Cancel : Answer::Ok;
}

}  // namespace kovrin::cli
