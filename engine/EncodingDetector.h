#pragma once

// Names the encoding of a text from its first bytes, by rules a user can predict:
//   1. A byte order mark decides: EF BB BF is UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16
//      big-endian.
//   2. Valid UTF-8 with at least one multi-byte character is UTF-8, unless none of them stands
//      in running text: every one is a letter or mark of U+0180 to U+036F (Latin Extended-B, IPA,
//      spacing modifier letters, combining marks) other than the apostrophes ʻ and ʼ, and follows
//      no letter A to Z or a to z (Hawaiʻi, bɪt and Sơn are UTF-8). EUC-JP gives these codes to
//      common kanji after a space, a digit or a line end (年 C7 AF is U+01EF, 名 CC BE is U+033E),
//      so such bytes are EUC-JP when that reading has no malformed byte and gives plausible
//      Japanese (rule 4), and UTF-8 otherwise.
//   3. No byte over 0x7F and an ISO-2022-JP escape sequence that switches to a Japanese set
//      (ESC $ @, ESC $ B, ESC $ ( D, ESC ( J, ESC ( I) is ISO-2022-JP.
//   4. Otherwise the bytes are read as Shift_JIS (code page 932, with the NEC and IBM
//      extensions), as EUC-JP (with half-width katakana and JIS X 0212) and, when they are not
//      valid UTF-8, as UTF-8. The reading that gives the most plausible Japanese wins, Shift_JIS
//      on a tie: kana, the punctuation of running text and the common kanji (JIS level 1) count
//      for it; half-width katakana (above all one standing alone), codes no character has or
//      kept for private use, and malformed bytes count against it. When no reading gives
//      plausible Japanese, it can't tell.
//   5. ASCII alone, or nothing: it can't tell (every ASCII byte reads the same in all of them).
// kDetectionBytes are the start of a longer source, so a character cut off by their end counts
// neither way; fewer bytes are the whole source, so there it is malformed.

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/Options.h"

namespace kovrin {

class SourceFile;

// What the first bytes of a source say about its encoding.
enum class DetectedEncoding { CantTell, Utf8, Iso2022Jp, EucJp, ShiftJis, Utf16Le, Utf16Be };

// How many bytes from the start of a source DetectEncoding needs at most; a caller passes
// min(size, kDetectionBytes) bytes; more are not read. Enough to reach the Japanese of a text
// that opens with pages of ASCII, and few enough that judging them costs a run nothing it could
// measure (bench/detector has the figures).
inline constexpr std::size_t kDetectionBytes = std::size_t{64} * 1024;

// Names the encoding of `head`, the first bytes of a source (it may end inside a character).
DetectedEncoding DetectEncoding(std::string_view head);

// Names the encoding of `file` from its first kDetectionBytes, read from its start whatever
// length it reports; can't tell where they cannot be read.
DetectedEncoding DetectEncoding(SourceFile& file);

// The encoding a page made from such a source declares: UTF-16 is written as UTF-8; nothing
// where the bytes can't tell.
std::optional<Encoding> DeclaredEncodingOf(DetectedEncoding detected);

}  // namespace kovrin
