#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

namespace kovrin::win32 {

// The text of a message box as it is handed to MessageBoxW: every line wider than a third of the
// work area of the owner's monitor (of the primary one without an owner), measured in the message
// boxes' font, broken as BreakLine breaks it. MessageBoxW breaks a line only at a space or between
// ideographs and makes the box as wide as a longer run, so a long path of Latin letters would
// push the box and its buttons past the screen's edges. Only line feeds are added: the words stay
// as they are.
std::wstring BoxText(HWND owner, std::wstring_view text);

// `line` with a line feed wherever it must be broken to keep every piece within `maxWidth`: after
// the last path separator ("\" or "/") that keeps the piece within it, or, where no separator
// does, after the last character that fits (never inside a surrogate pair; at least one
// character a piece). `ends[i]` is the width of the line's first i + 1 code units; `ends` is as
// long as `line`.
std::wstring BreakLine(std::wstring_view line, std::span<const int> ends, int maxWidth);

}  // namespace kovrin::win32
