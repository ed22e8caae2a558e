#pragma once

#include <cstdint>
#include <string>

namespace kovrin::platform {

// The cause a system error number stands for, as a short Japanese sentence in UTF-8: errno on
// Linux (SystemError_posix.cpp), GetLastError's number on Windows (SystemError_win32.cpp). A
// number without words of its own is given as the number.
std::string SystemErrorCause(std::uint32_t code);

}  // namespace kovrin::platform
