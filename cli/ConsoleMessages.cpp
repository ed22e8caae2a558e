#include "cli/ConsoleMessages.h"

#include <istream>
#include <ostream>

#include "cli/Cli.h"
#include "messages/Messages.h"
#include "platform/Unicode.h"

namespace kovrin::cli {

namespace {

// A reply counts as yes when its first non-blank character is "y" or "Y"; an empty line, end of
// input or anything else keeps the file.
bool IsYes(const std::string& reply) {
    const auto first = reply.find_first_not_of(" \t");
    return first != std::string::npos && (reply[first] == 'y' || reply[first] == 'Y');
}

// The console line of a message, without its line end: a file error that knows its failure
// names the file at fault and the cause in place of the sentence.
std::string ConsoleLine(const Message& message) {
    std::string line(kProgramName);
    line += ": ";
    if (const std::string failure = messages::FailureLine(message); !failure.empty()) {
        line += failure;
        return line;
    }
    line += text::Utf8FromPathOrReplace(message.path);
    line += ": ";
    line += messages::Sentence(message);
    return line;
}

}  // namespace

ConsoleMessages::ConsoleMessages(std::ostream& err, std::istream& in, Overwrite overwrite)
    : err_(err), in_(in), overwrite_(overwrite) {}

Answer ConsoleMessages::Show(const Message& message) {
    if (message.kind == MessageKind::Succeeded) return Answer::Ok;
    if (message.kind == MessageKind::Overwrite) {
        switch (overwrite_) {
            case Overwrite::Replace:
                return Answer::Ok;
            case Overwrite::Keep:
                break;
            case Overwrite::Ask: {
                err_ << ConsoleLine(message) << " [y/N] " << std::flush;
                std::string reply;
                if (!std::getline(in_, reply)) {
                    err_ << '\n' << std::flush;
                    return Answer::Cancel;
                }
                return IsYes(reply) ? Answer::Ok : Answer::Cancel;
            }
        }
    }
    err_ << ConsoleLine(message) << '\n' << std::flush;
    // Nobody can answer a question on this line, so the safe answer is taken.
    return message.buttons == Buttons::OkCancel ? Answer::Cancel : Answer::Ok;
}

}  // namespace kovrin::cli
