#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/FileProc.h"

namespace kovrin {

// Turns text the user typed (UTF-8) into the bytes of an encoding: the system's converters do it
// (platform/), tests may keep the bytes as they are.
class TextEncoder {
public:
    virtual ~TextEncoder() = default;
    virtual std::string Encode(std::string_view utf8, Encoding encoding) const = 0;
};

// The nine option values of a run, as the window's controls hold them: the title and the style
// sheet href as typed, in UTF-8.
struct ConversionOptions {
    bool tagP = true;
    bool tagBr = true;
    bool tagHeader = true;
    bool title = true;
    std::string titleText;
    bool charCode = true;
    std::int32_t charCodeIndex = 0;  // -1: no encoding selected
    bool css = true;
    std::string cssHref;
};

// The encoding in which the head's texts (title and href) are written: the one the meta element
// declares where it is written, code page 932 where it is not.
Encoding HeadEncoding(const ConversionOptions& options);

// An engine set to `options`: the flags copied, the title and href encoded in the head's encoding.
FileProc MakeFileProc(const ConversionOptions& options, const TextEncoder& encoder);

}  // namespace kovrin
