/*
 * Runs the built converter as a child process in a given folder and returns its exit status with
 * the bytes of both output streams; a folder type that deletes itself lets tests write, read and
 * list files. RunProgram prepares the argument list and the pipe before it forks; the child
 * redirects its three standard streams and executes the program, while the parent feeds the pipe,
 * closes it and waits. The output files are read after the wait, when the child can write no more,
 * and before the capture folder is destroyed on return.
 */
#include "tests/cli/CliHarness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

namespace kovrin::cli::test {

TempFolder::TempFolder() {
    // mkdtemp overwrites the six X's in this buffer with the name it made, so pattern must be a
    // writable string and holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kovrin-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::filesystem::filesystem_error(
        "mkdtemp", std::error_code(errno, std::generic_category()));
    root_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error_code, remove_all reports a failure without throwing filesystem_error out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void TempFolder::Write(const std::filesystem::path& name, const std::string& bytes) const {
    const std::filesystem::path path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

std::string TempFolder::Read(const std::filesystem::path& name) const {
    std::ifstream file(root_ / name, std::ios::binary);
    // EXPECT, since ASSERT needs a function returning void; a file that does not open fails the
    // test and reads as empty.
    EXPECT_TRUE(file.is_open()) << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::set<std::string> TempFolder::Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        names.insert(entry.path().lexically_relative(root_).generic_string());
    }
    return names;
}

namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

Outcome RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::optional<std::string>& input) {
    // The program's output is captured in files of a folder of its own, so the folder it works
    // in holds only what the program made.
    const TempFolder capture;
    const std::string outPath = (capture.Root() / "out").string();
    const std::string errPath = (capture.Root() / "err").string();

    std::vector<std::string> argvStrings{KOVRIN_CONVERT_PROGRAM};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argvStrings, which must neither grow nor change until the exec.
    for (std::string& arg : argvStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // A program that ends without reading its input must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int pipeFds[2] = {-1, -1};
    if (input && ::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        const int in = input ? pipeFds[0] : ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::chdir(folder.c_str()) != 0 ||
            ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        // The child's copy of the write end has to go, or a program reading its input to the end
        // would wait for itself.
        if (input) ::close(pipeFds[1]);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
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
            // An error such as EPIPE, from a program that ended early, only stops the feeding.
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(pipeFds[1]);
    }
    int wstatus = 0;
    while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    Outcome outcome;
    // Death by a signal gives -1; 127 also stands for a failed redirection, chdir or exec in the
    // child.
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    outcome.out = Slurp(outPath);
    outcome.err = Slurp(errPath);
    return outcome;
}

}  // namespace kovrin::cli::test
