#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/Options.h"

namespace kovrin::text {

// Text typed by the user (UTF-8) as code page 932 bytes, the form in which the engine writes the
// title and the style sheet link of a page in shift_jis or without a declared encoding.
// - A character that code page 932 cannot hold becomes an HTML numeric character reference in
//   upper-case hex ("&#x1F600;"), which a browser shows as that character, so nothing typed is lost.
// - A byte that does not belong to valid UTF-8 (a stray continuation byte, a cut-off or overlong
//   sequence, an encoded surrogate) is passed on unchanged, one byte at a time, so the conversion
//   never fails and drops nothing.
// Throws std::runtime_error only when the system has no code page 932 converter at all.
std::string Cp932FromUtf8OrReference(std::string_view utf8);

// The encoder of the runs. Code page 932 is the system's converter (Cp932FromUtf8OrReference); EUC-JP and
// ISO-2022-JP are made from it, so a title reads the same whichever encoding the page declares:
// each character code page 932 gives a place in JIS X 0208 is written there (EUC-JP also
// writes half-width katakana, with their 0x8E byte), every other character as a reference as
// above, and ISO-2022-JP text ends in ASCII. Bytes that are not UTF-8 pass unchanged.
// UTF-16 sources are converted by Utf8FromUtf16BytesOrReplace.
class SystemTextEncoder final : public TextEncoder {
public:
    std::string Encode(std::string_view utf8, Encoding encoding) const override;
    std::string Utf8FromUtf16OrReplace(std::string_view utf16, bool bigEndian, bool last,
                                       std::size_t& used) const override;
};

}  // namespace kovrin::text
