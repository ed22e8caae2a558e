#include "engine/Paths.h"

namespace kovrin {

std::filesystem::path ProposeSavePath(const std::filesystem::path& source) {
    // The file name's extension as the standard library defines it: from the name's last ".",
    // unless that is its first character or the name is "." or "..". The search is made in the
    // native form, where "." never occurs inside a multi-byte character of UTF-8 or of a wide
    // string, so only the character itself is found.
    std::filesystem::path proposed = source;
    proposed.replace_extension(".html");
    return proposed;
}

}  // namespace kovrin
