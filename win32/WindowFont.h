#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace kovrin::win32 {

// The face the windows are drawn in: "ＭＳ Ｐゴシック" where Windows has it; where it is missing
// (a recent Windows without the Japanese supplemental fonts) a Japanese UI face that is there,
// so no Japanese text turns into boxes.
std::wstring WindowFace();

// The choice behind WindowFace: the first of "ＭＳ Ｐゴシック" (under either of its names),
// "Yu Gothic UI" and "Meiryo UI" that `installed` reports, else `systemFace`.
std::wstring ChooseWindowFace(const std::function<bool(std::wstring_view)>& installed,
                              std::wstring_view systemFace);

// A font of `face` with characters `pixels` high at 96 dots per inch, scaled to `dpi`. It owns
// its handle; a window using it must be given another before the font is dropped.
class WindowFont {
public:
    WindowFont(std::wstring_view face, int pixels, UINT dpi);
    ~WindowFont();
    WindowFont(WindowFont&& other) noexcept;
    WindowFont& operator=(WindowFont&& other) noexcept;
    WindowFont(const WindowFont&) = delete;
    WindowFont& operator=(const WindowFont&) = delete;

    HFONT Handle() const { return font_; }

private:
    HFONT font_ = nullptr;
};

// `pixels` at 96 dots per inch, at `dpi`.
inline int Scale(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

}  // namespace kovrin::win32
