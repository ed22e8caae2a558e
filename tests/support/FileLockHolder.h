#pragma once

#include <filesystem>
#include <memory>

namespace kovrin::testing {

// Holds a file from another process with sharing denied, the way a second run (or any program
// taking the same lock) would, until this object is dropped: on Linux an exclusive lock, on Windows
// an opening with share mode 0. The child opens and locks the file, reports whether that worked
// and then waits on a pipe, so no test depends on timing.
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
    struct Child;  // the other process and the pipe it waits on, as this system has them
    std::unique_ptr<Child> child_;
    bool held_ = false;
};

}  // namespace kovrin::testing
