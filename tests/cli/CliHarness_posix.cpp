#include "tests/cli/CliHarness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace kovrin::cli::test {

Outcome RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::optional<std::string>& input, Output output, bool noInput) {
    // The program's output is captured in files of a folder of its own, so the folder it works
    // in holds only what the program made.
    const kovrin::testing::TempFolder capture;
    const std::string outPath = (capture / "out").string();
    const std::string errPath = (capture / "err").string();

    std::vector<std::string> argvStrings{KOVRIN_CONVERT_PROGRAM};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argvStrings.size() + 1);
    for (std::string& arg : argvStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // A program that ends without reading its input must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int pipeFds[2] = {-1, -1};
    if (input && ::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    int closedPipe[2] = {-1, -1};
    if (output == Output::ClosedPipe) {
        if (::pipe(closedPipe) != 0) {
            ADD_FAILURE() << "pipe failed";
            return {};
        }
        ::close(closedPipe[0]);
    }

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        const int in = input ? pipeFds[0] : ::open("/dev/null", O_RDONLY);
        const int out = output == Output::ClosedPipe ? closedPipe[1]
                        : output == Output::DiskFull
                            ? ::open("/dev/full", O_WRONLY)
                            : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(in, STDIN_FILENO) < 0 ||
            ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        if (input) ::close(pipeFds[1]);
        if (noInput) ::close(STDIN_FILENO);
        if (output == Output::None) ::close(STDOUT_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (closedPipe[1] >= 0) ::close(closedPipe[1]);
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return {};
    }
    if (input) {
        ::close(pipeFds[0]);
        // The replies fit in the pipe's buffer, and the program may never read them.
        std::size_t written = 0;
        while (written < input->size()) {
            const ssize_t n = ::write(pipeFds[1], input->data() + written, input->size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(pipeFds[1]);
    }
    int wstatus = 0;
    while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    Outcome outcome;
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    outcome.out = kovrin::testing::ReadBytes(outPath);
    outcome.err = kovrin::testing::ReadBytes(errPath);
    return outcome;
}

}  // namespace kovrin::cli::test
