#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace kovrin::platform {

// What tells one file from every other, whatever path leads to it (another spelling, a hard link,
// a symbolic link; on Windows also another case or a short name): the device and inode number on
// POSIX, the volume serial number and file id on Windows (FileIdentity_posix.cpp,
// FileIdentity_win32.cpp). Cheap to compare and to hash, so a set of them finds a file among
// many with one look-up.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t idHigh = 0;  // 0 where the system's file number has 64 bits
    std::uint64_t idLow = 0;

    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const noexcept {
        const std::hash<std::uint64_t> hash;
        std::size_t seed = hash(identity.idLow);
        for (const std::uint64_t part : {identity.idHigh, identity.volume})
            seed ^= hash(part) + 0x9E3779B97F4A7C15U + (seed << 6) + (seed >> 2);
        return seed;
    }
};

// The identity of the file `path` names, symbolic links followed; nothing where no file is found
// or it cannot be looked at. A file held open by another program is still identified. On Windows
// a device (NUL, COM1, \\.\...) gives nothing and is never opened.
std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path);

}  // namespace kovrin::platform
