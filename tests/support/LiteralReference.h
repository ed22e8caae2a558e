#pragma once

#include <cstdint>
#include <string>

// A deliberately literal model of the paragraph reading and markup rules: a four-byte window
// at every position, a copy of the rest at every line, a lead-byte walk from the start of the
// rest. Slow, but easy to check against the rules by eye; the engine must match it byte for byte.
namespace kovrin::reference {

std::string ReadParagraph(const std::string& source, std::int64_t& offset, std::int64_t size);
std::string InsertBr(const std::string& text);
std::string TagParagraph(const std::string& source, std::int64_t& offset, std::int64_t size, bool tagP,
                         bool tagBr);

// Everything a run writes between the head and the tail text.
std::string Body(const std::string& source, bool tagP, bool tagBr);

}  // namespace kovrin::reference
