#include "win32/WindowFont.h"

#include <stdexcept>
#include <utility>

namespace kovrin::win32 {

namespace {

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;  // one is enough
}

bool Installed(std::wstring_view face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    if (face.size() >= LF_FACESIZE) return false;
    face.copy(wanted.lfFaceName, face.size());
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The face of the system's message boxes: whatever language Windows speaks, it draws that.
std::wstring SystemFace() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
    return metrics.lfMessageFont.lfFaceName;
}

}  // namespace

std::wstring ChooseWindowFace(const std::function<bool(std::wstring_view)>& installed,
                              std::wstring_view systemFace) {
    // The Windows face first under its Japanese name, then under the English name that a
    // Windows in another language lists it by.
    for (const wchar_t* face : {L"ＭＳ Ｐゴシック", L"MS PGothic", L"Yu Gothic UI", L"Meiryo UI"}) {
        if (installed(face)) return face;
    }
    return std::wstring(systemFace);
}

std::wstring WindowFace() {
    return ChooseWindowFace(Installed, SystemFace());
}

WindowFont::WindowFont(std::wstring_view face, int pixels, UINT dpi) {
    LOGFONTW font{};
    // Negative: the height of the characters, not of the cell.
    font.lfHeight = -Scale(pixels, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    face.substr(0, LF_FACESIZE - 1).copy(font.lfFaceName, LF_FACESIZE - 1);
    font_ = CreateFontIndirectW(&font);
    if (font_ == nullptr) throw std::runtime_error("フォントを作れませんでした。");
}

WindowFont::~WindowFont() {
    if (font_ != nullptr) DeleteObject(font_);
}

WindowFont::WindowFont(WindowFont&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}

WindowFont& WindowFont::operator=(WindowFont&& other) noexcept {
    if (this != &other) {
        if (font_ != nullptr) DeleteObject(font_);
        font_ = std::exchange(other.font_, nullptr);
    }
    return *this;
}

}  // namespace kovrin::win32
