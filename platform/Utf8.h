#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as the encoders of typed text read it, the same on every system.
namespace kovrin::platform::utf8 {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when none starts
// there (overlong forms, encoded surrogates and code points past U+10FFFF are not well-formed).
std::size_t SequenceLength(std::string_view text);

// The code point of a well-formed sequence.
char32_t CodePoint(std::string_view sequence);

// Appends the HTML numeric character reference of `codePoint` in upper-case hex ("&#x1F600;").
void AppendReference(std::string& out, char32_t codePoint);

}  // namespace kovrin::platform::utf8
