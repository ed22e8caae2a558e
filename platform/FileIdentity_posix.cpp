/*
 * Identifies a file by stat's device and inode numbers; when stat fails, the caller gets nullopt
 * without the cause.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace kovrin::platform {

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace kovrin::platform
