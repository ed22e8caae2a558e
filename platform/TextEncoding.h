#pragma once

#include <string>
#include <string_view>

#include "engine/Options.h"

namespace kovrin::platform {

// Text typed by the user (UTF-8) as code page 932 bytes, the form in which the engine writes the
// title and the style sheet link.
// - A character that code page 932 cannot hold becomes an HTML numeric character reference in
//   upper-case hex ("&#x1F600;"), which a browser shows as that character, so nothing typed is lost.
// - A byte that does not belong to valid UTF-8 (a stray continuation byte, a cut-off or overlong
//   sequence, an encoded surrogate) is passed on unchanged, one byte at a time, so the conversion
//   never fails and drops nothing.
// Throws std::runtime_error only when the system has no code page 932 converter at all.
std::string Cp932FromUtf8(std::string_view utf8);

// The encoder of the runs: the system's converters.
class SystemTextEncoder final : public TextEncoder {
public:
    std::string Encode(std::string_view utf8, Encoding encoding) const override;
};

}  // namespace kovrin::platform
