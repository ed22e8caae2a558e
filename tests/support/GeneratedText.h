#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace kovrin::testing {

// Source text made of `pieces` pieces where the markup rules are subtle: CR/LF runs, separators,
// 0x00, lead bytes right before CR, tags at line starts and ends, double-byte characters.
std::string GenerateMarkupText(std::mt19937& random, std::size_t pieces);

// The same in UTF-8, with Japanese characters whose last byte is in the Shift_JIS lead range
// (。る た), a character of four bytes, half-width katakana, and CR LF, LF and CR line ends.
std::string GenerateUtf8MarkupText(std::mt19937& random, std::size_t pieces);

}  // namespace kovrin::testing
