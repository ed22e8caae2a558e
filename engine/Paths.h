#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kovrin {

// The save path proposed for a chosen source: the path cut before its last "." (folder names
// included) followed by ".html"; just ".html" when the path holds no "." at all.
std::filesystem::path ProposeSavePath(const std::filesystem::path& source);

// A path as UTF-8 text and back. On Linux these are the path's bytes unchanged; on Windows,
// where a path is wide, they convert.
std::string Utf8FromPath(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

}  // namespace kovrin
