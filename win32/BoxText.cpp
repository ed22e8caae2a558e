/*
 * Breaks overwide lines of text before a message box shows them. BoxText derives the font and
 * width limit from the owner window, splits the text at its line feeds and measures each line that
 * is not empty. A line over the limit goes with its cumulative widths to BreakLine, which needs no
 * device context. If metrics, monitor or font cannot be had, the text comes back unchanged.
 */
#include "win32/BoxText.h"

#include <algorithm>
#include <vector>

namespace kovrin::win32 {

namespace {

bool IsSeparator(wchar_t unit) {
    return unit == L'\\' || unit == L'/';
}

bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The screen's device context with the message boxes' font selected, for measuring.
class MessageFontContext {
public:
    explicit MessageFontContext(const LOGFONTW& font)
        : dc_(GetDC(nullptr)), font_(CreateFontIndirectW(&font)), old_(SelectObject(dc_, font_)) {}
    ~MessageFontContext() {
        // A font must not be deleted while a device context has it selected, so the old one goes
        // back first.
        SelectObject(dc_, old_);
        DeleteObject(font_);
        ReleaseDC(nullptr, dc_);
    }
    MessageFontContext(const MessageFontContext&) = delete;
    MessageFontContext& operator=(const MessageFontContext&) = delete;

    bool Usable() const { return dc_ != nullptr && font_ != nullptr; }
    HDC Dc() const { return dc_; }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

}  // namespace

// Greedy: with "ab\cde", 10 a character and a limit of 45, four characters fit, the cut moves back
// behind "\", and "cde" follows as the second piece.
std::wstring BreakLine(std::wstring_view line, std::span<const int> ends, int maxWidth) {
    const auto widthOf = [&](std::size_t from, std::size_t to) {
        return ends[to - 1] - (from > 0 ? ends[from - 1] : 0);
    };
    std::wstring broken;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = start;
        while (end < line.size() && widthOf(start, end + 1) <= maxWidth) ++end;
        if (end == line.size()) {
            broken.append(line.substr(start));
            break;
        }
        std::size_t cut = end;
        for (std::size_t i = end; i > start; --i) {
            if (IsSeparator(line[i - 1])) {
                cut = i;
                break;
            }
        }
        if (cut == end) {
            // The whole pair moves to the next piece; this may bring `cut` back to `start`.
            if (cut > start && IsLowSurrogate(line[cut])) --cut;
            // Takes one whole character even if it is too wide, since an empty piece would keep
            // the loop from ever ending.
            if (cut == start)
                cut = start + (start + 1 < line.size() && IsLowSurrogate(line[start + 1]) ? 2 : 1);
        }
        broken.append(line.substr(start, cut - start));
        if (cut < line.size()) broken.push_back(L'\n');
        start = cut;
    }
    return broken;
}

std::wstring BoxText(HWND owner, std::wstring_view text) {
    // The box takes the font and the monitor of its owner, at that monitor's scaling.
    const UINT dpi = owner != nullptr ? GetDpiForWindow(owner) : GetDpiForSystem();
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) ||
        !GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return std::wstring(text);
    const int maxWidth = (monitor.rcWork.right - monitor.rcWork.left) / 3;
    const MessageFontContext context(metrics.lfMessageFont);
    if (!context.Usable()) return std::wstring(text);

    std::wstring shown;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        const std::wstring_view line = text.substr(start, end - start);
        std::vector<int> ends(line.size());
        SIZE size{};
        // Without a pointer for the fitting count the limit of 0 is ignored, so `ends` is filled
        // for the whole line. A line that cannot be measured stays unbroken.
        if (!line.empty() &&
            GetTextExtentExPointW(context.Dc(), line.data(), static_cast<int>(line.size()), 0, nullptr,
                                  ends.data(), &size) &&
            size.cx > maxWidth)
            shown += BreakLine(line, ends, maxWidth);
        else
            shown += line;
        if (end == text.size()) break;
        shown.push_back(L'\n');
        start = end + 1;
    }
    return shown;
}

}  // namespace kovrin::win32
