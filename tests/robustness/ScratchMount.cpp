/*
 * Gives tests a small tmpfs and two more ways to make writing fail: the immutable attribute and a
 * file that uses up the space. The ScratchMount constructor first enters a private mount namespace
 * and mounts only if that worked. An empty reason_ is what marks the mount as present, and both
 * the destructor and MakeReadOnly go by it.
 */
#include "tests/robustness/ScratchMount.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kovrin::testing {

namespace {

// Reads errno, so it has to run before any other call that could change it, such as the close in
// SetImmutable.
std::string Why(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Enters a private mount namespace once per process; mounts made afterwards are seen by this
// process only and vanish with it.
std::string EnterPrivateMountNamespace() {
    static const std::string reason = [] {
        if (::unshare(CLONE_NEWNS) != 0) return Why("unshare(CLONE_NEWNS)");
        // The new namespace starts with copies of the old mounts, which may still be shared;
        // without this step a later tmpfs could spread back to the parent namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return Why("making the mounts private");
        return std::string();
    }();
    return reason;
}

}  // namespace

ScratchMount::ScratchMount(const std::filesystem::path& at, std::size_t bytes) : at_(at) {
    reason_ = EnterPrivateMountNamespace();
    if (!reason_.empty()) return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        reason_ = Why("mounting a tmpfs");
}

ScratchMount::~ScratchMount() {
    if (Mounted()) ::umount2(at_.c_str(), MNT_DETACH);
}

bool ScratchMount::MakeReadOnly() {
    if (!Mounted()) return false;
    if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
        reason_ = Why("remounting read-only");
        return false;
    }
    return true;
}

std::string SetImmutable(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Why("open");
    int flags = 0;
    std::string reason;
    // The flags are read first so that changing one bit leaves the other attributes as they were.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        reason = Why("reading the file attributes");
    } else {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) reason = Why("setting the immutable attribute");
    }
    ::close(fd);
    return reason;
}

bool FillLeaving(const std::filesystem::path& folder, const std::string& name, std::size_t free) {
    const std::filesystem::path path = folder / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'f');
    off_t written = 0;
    bool full = false;
    for (;;) {
        const ssize_t put = ::write(fd, block.data(), block.size());
        if (put < 0) {
            full = errno == ENOSPC;
            break;
        }
        written += put;
    }
    // A `free` larger than what was written would give a negative length, so it fails instead.
    // With 65536 bytes written and 4096 to free, the file is cut to 61440.
    const bool ok = full && static_cast<off_t>(free) <= written &&
                    ::ftruncate(fd, written - static_cast<off_t>(free)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace kovrin::testing
