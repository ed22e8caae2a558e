#pragma once

#include <filesystem>

namespace kovrin {

// The save path proposed for a chosen source, in the source's folder: its file name cut before
// the name's last "." and followed by ".html", or the whole name followed by ".html" when it holds
// no "." but a leading one ("readme", ".bashrc"). The folders' names are never cut.
std::filesystem::path ProposeSavePath(const std::filesystem::path& source);

}  // namespace kovrin
