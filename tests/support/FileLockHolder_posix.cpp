/*
 * Holds an exclusive flock in a forked child until the parent lets go. Over the `ready` pipe the
 * child sends one byte telling whether it got the lock; on the `release` pipe it waits for the end
 * of file that comes when Release closes the write end. The constructor blocks for that byte, so
 * held_ is settled when it returns.
 */
#include "tests/support/FileLockHolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kovrin::testing {
namespace {

bool ReadByte(int fd, char& byte) {
    ssize_t got = -1;
    do {
        got = ::read(fd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1;
}

}  // namespace

struct FileLockHolder::Child {
    pid_t pid = -1;
    int release = -1;  // write end of the pipe the child waits on
};

FileLockHolder::FileLockHolder(const std::filesystem::path& path) : child_(std::make_unique<Child>()) {
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    child_->pid = ::fork();
    if (child_->pid == 0) {
        // Only async-signal-safe calls from here on: the parent may have threads.
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const char status = locked ? '1' : '0';
        if (::write(ready[1], &status, 1) != 1) ::_exit(2);
        char ignored = 0;
        while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::_exit(locked ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(release[0]);
    if (child_->pid < 0) {
        ::close(ready[0]);
        ::close(release[1]);
        return;
    }
    child_->release = release[1];
    char status = 0;
    // The parent has closed its own write end of `ready`, so a child that dies before reporting
    // gives end of file here and held_ stays false.
    held_ = ReadByte(ready[0], status) && status == '1';
    ::close(ready[0]);
}

FileLockHolder::~FileLockHolder() {
    Release();
}

void FileLockHolder::Release() {
    // Closing comes before waitpid because the child waits on this pipe. The -1 values make a
    // second call, as from the destructor, harmless.
    if (child_->release >= 0) {
        ::close(child_->release);
        child_->release = -1;
    }
    if (child_->pid > 0) {
        int status = 0;
        while (::waitpid(child_->pid, &status, 0) < 0 && errno == EINTR) {
        }
        child_->pid = -1;
    }
    held_ = false;
}

}  // namespace kovrin::testing
