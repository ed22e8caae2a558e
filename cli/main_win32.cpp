// kovrin-convert on Windows: the arguments arrive as UTF-16 (wmain) and reach the shared program
// as UTF-8 without loss; messages go to the console as UTF-16, or to a pipe or file as UTF-8.
#include <windows.h>

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/ConsoleStreams.h"
#include "platform/Console.h"
#include "platform/Unicode.h"

int wmain(int argc, wchar_t** argv) {
    // DLLs come from the system folder only, never from the program's own folder or the current
    // one, whoever asks for them later.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    kovrin::cli::ConsoleOutputBuffer outBuffer(::GetStdHandle(STD_OUTPUT_HANDLE));
    kovrin::cli::ConsoleOutputBuffer errBuffer(::GetStdHandle(STD_ERROR_HANDLE));
    kovrin::cli::ConsoleInputBuffer inBuffer(::GetStdHandle(STD_INPUT_HANDLE));
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    std::istream in(&inBuffer);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // A lone surrogate (possible in a Windows file name) has no UTF-8 form; a stand-in
        // character would name another file, so nothing is done.
        const std::wstring_view wide(argv[i]);
        std::optional<std::string> arg =
            kovrin::text::Utf8FromUtf16OrRefuse(std::u16string(wide.begin(), wide.end()));
        if (!arg) {
            err << kovrin::cli::kProgramName << ": 引数 " << i << " は Unicode の文字として読めません。\n"
                << std::flush;
            return kovrin::cli::kUsageError;
        }
        args.push_back(std::move(*arg));
    }
    kovrin::platform::PrepareStandardStreams();
    return kovrin::cli::Main(args, in, kovrin::platform::StandardInputIsTerminal(), out, err);
}
