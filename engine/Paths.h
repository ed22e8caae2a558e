#pragma once

#include <filesystem>

namespace kovrin {

// The save path proposed for a chosen source: the path cut before its last "." (folder names
// included) followed by ".html"; just ".html" when the path holds no "." at all.
std::filesystem::path ProposeSavePath(const std::filesystem::path& source);

}  // namespace kovrin
