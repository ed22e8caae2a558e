#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace kovrin::testing {

// Source text made of `pieces` pieces where the markup rules are subtle: CR/LF runs, separators,
// 0x00, lead bytes right before CR, tags at line starts and ends, double-byte characters.
std::string GenerateMarkupText(std::mt19937& random, std::size_t pieces);

}  // namespace kovrin::testing
