#pragma once

#include <filesystem>
#include <string>

namespace kovrin::testing {

// A folder of its own under the system's temporary folder, removed with everything in it when
// the object is dropped (folders a test made read-only included).
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // Writes `bytes` to the file `name` in the folder, replacing it; returns its path.
    std::filesystem::path Write(const std::filesystem::path& name, const std::string& bytes) const;

    // ListFolder of this folder.
    std::string Listing() const;

private:
    std::filesystem::path path_;
};

// The names in `folder`, sorted and separated by spaces (dot files included).
std::string ListFolder(const std::filesystem::path& folder);

// The whole content of the file at `path` as raw bytes; "<missing>" when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace kovrin::testing
