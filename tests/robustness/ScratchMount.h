#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kovrin::testing {

// A small tmpfs mounted on an existing empty folder for the life of the object, to make a disk
// that fills or a folder that cannot be written for real. The mount is made in a mount namespace
// of this process alone, so it disappears with the process even if a test crashes. Needs root
// (CAP_SYS_ADMIN); where mounting is impossible, Mounted() is false and Reason() says why.
class ScratchMount {
public:
    ScratchMount(const std::filesystem::path& at, std::size_t bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool Mounted() const { return reason_.empty(); }
    const std::string& Reason() const { return reason_; }

    // Makes the mount read-only; false (with Reason set) when that fails.
    bool MakeReadOnly();

private:
    std::filesystem::path at_;
    std::string reason_;
};

// Sets or clears the immutable attribute of a file or folder: nobody, root included, may then
// create, remove or rename anything in an immutable folder. Returns an empty string on success,
// else why it failed (the file system may not support the attribute, or the caller is no root).
std::string SetImmutable(const std::filesystem::path& path, bool on);

// Fills the file system that holds `folder` with a file named `name` until no byte more fits,
// then gives `free` bytes back (a multiple of the page size). Meant for a ScratchMount only: on
// a large disk it would fill that disk. Returns false when the write stopped for another reason.
bool FillLeaving(const std::filesystem::path& folder, const std::string& name, std::size_t free);

}  // namespace kovrin::testing
