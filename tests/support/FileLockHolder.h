#pragma once

#include <filesystem>
#include <sys/types.h>

namespace kovrin::testing {

// Holds an exclusive lock on a file from another process, the way a second run (or any program
// taking the same lock) would, until this object is dropped. The child opens and locks the file,
// reports whether that worked and then waits on a pipe, so no test depends on timing.
class FileLockHolder {
public:
    explicit FileLockHolder(const std::filesystem::path& path);
    ~FileLockHolder();
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

    // True when the other process opened the file and holds its lock.
    bool Held() const { return held_; }

    // Lets the other process go; it drops the lock as it ends.
    void Release();

private:
    pid_t child_ = -1;
    int release_ = -1;  // write end of the pipe the child waits on
    bool held_ = false;
};

}  // namespace kovrin::testing
