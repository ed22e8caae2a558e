#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace kovrin::cli {

inline constexpr std::string_view kProgramName = "kovrin-convert";

// Exit statuses.
inline constexpr int kAllConverted = 0;
inline constexpr int kSomeNotConverted = 1;  // every SOURCE was tried, at least one failed
inline constexpr int kUsageError = 2;        // nothing was converted

// The whole command line program. `args` are the arguments after the program's name in UTF-8: on
// Linux the bytes the system passed, on Windows converted from its wide arguments. What is
// written to `out` and `err` is UTF-8 too. `in` is read only to ask the overwrite question, and
// only when `inIsTerminal`. A SOURCE "-" and "-o -" use the process's own standard input and
// output. Returns the exit status.
int Main(std::span<const std::string> args, std::istream& in, bool inIsTerminal, std::ostream& out,
         std::ostream& err);

}  // namespace kovrin::cli
