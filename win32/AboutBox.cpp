#include "win32/AboutBox.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "win32/WindowFont.h"

namespace kovrin::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TAboutBox";
constexpr SIZE kClientSize{298, 150};
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr int kIconSize = 32;

enum class Item { Panel1, ProgramIcon, ProductName, Version, Copyright, Comments, OKButton };

// How an item's size is found.
enum class Fit {
    Fixed,  // the size given
    Icon,   // the size of the icon it shows
    Text,   // a label: the size of its text
    Wrap,   // a label wrapped at word breaks within its width
};

// At 96 dots per inch, from the corner of the box's client area (the panel's children are at
// their place in the panel, 8 pixels in).
struct ItemLayout {
    Item item;
    const wchar_t* windowClass;
    DWORD style;
    RECT place;  // left, top, width, height
    int fontPixels;
    const wchar_t* text;
    Fit fit;
};

constexpr int kPanel = 8;
constexpr ItemLayout kItems[] = {
    // A lowered outer and a raised inner bevel: the etched frame.
    {Item::Panel1, WC_STATICW, SS_ETCHEDFRAME, {8, 8, 281, 105}, 12, L"", Fit::Fixed},
    {Item::ProgramIcon, WC_STATICW, SS_ICON, {kPanel + 26, kPanel + 10, 39, 39}, 12, L"", Fit::Icon},
    {Item::ProductName,
     WC_STATICW,
     SS_LEFTNOWORDWRAP | SS_NOPREFIX,
     {kPanel + 80, kPanel + 8, 82, 24},
     24,
     L"Kovrin",
     Fit::Text},
    {Item::Version,
     WC_STATICW,
     SS_LEFTNOWORDWRAP | SS_NOPREFIX,
     {kPanel + 104, kPanel + 40, 61, 21},
     21,
     L"Ver.1.0",
     Fit::Text},
    {Item::Copyright,
     WC_STATICW,
     SS_LEFTNOWORDWRAP | SS_NOPREFIX,
     {kPanel + 16, kPanel + 64, 87, 12},
     12,
     L"Copyright (C) 2026 Kovrin developers",
     Fit::Text},
    {Item::Comments,
     WC_STATICW,
     SS_LEFT | SS_NOPREFIX,
     {kPanel + 144, kPanel + 80, 124, 12},
     12,
     L"HTMLタグを追加します。",
     Fit::Wrap},
    {Item::OKButton,
     WC_BUTTONW,
     BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
     {111, 116, 75, 25},
     12,
     L"OK",
     Fit::Fixed},
};

// What one showing of the box holds; released when the box has closed.
struct AboutShowing {
    HWND owner = nullptr;
    std::wstring face;
    std::vector<WindowFont> fonts;
    HICON icon = nullptr;
    std::exception_ptr error;

    ~AboutShowing() {
        if (icon != nullptr) DestroyIcon(icon);
    }
};

int IdOf(Item item) {
    return item == Item::OKButton ? IDOK : 100 + static_cast<int>(item);
}

// Turns off what the dialog manager would otherwise do of its own on a change of scaling: this box
// lays itself out in pixels. (Looked up at run time: Windows before 10 version 1703, and Wine,
// lack these.)
void KeepOwnScaling(HWND box) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    using DialogBehavior = BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
    using ControlBehavior =
        BOOL(WINAPI*)(HWND, DIALOG_CONTROL_DPI_CHANGE_BEHAVIORS, DIALOG_CONTROL_DPI_CHANGE_BEHAVIORS);
    const auto dialog = reinterpret_cast<DialogBehavior>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "SetDialogDpiChangeBehavior")));
    const auto control = reinterpret_cast<ControlBehavior>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "SetDialogControlDpiChangeBehavior")));
    if (dialog != nullptr) dialog(box, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
    if (control == nullptr) return;
    const auto both =
        static_cast<DIALOG_CONTROL_DPI_CHANGE_BEHAVIORS>(DCDC_DISABLE_FONT_UPDATE | DCDC_DISABLE_RELAYOUT);
    for (const ItemLayout& layout : kItems) control(GetDlgItem(box, IdOf(layout.item)), both, both);
}

void CreateItems(HWND box) {
    for (const ItemLayout& layout : kItems) {
        HWND item =
            CreateWindowExW(0, layout.windowClass, layout.text, WS_CHILD | WS_VISIBLE | layout.style, 0, 0, 0,
                            0, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(layout.item))),
                            GetModuleHandleW(nullptr), nullptr);
        if (item == nullptr) throw std::runtime_error("バージョン情報の部品を作れませんでした。");
    }
}

// Places the items, in fonts and an icon for `dpi`, and sizes the box to its client area.
void LayOut(HWND box, AboutShowing& showing, UINT dpi) {
    std::vector<WindowFont> fonts;
    for (const int pixels : {12, 24, 21}) fonts.emplace_back(showing.face, pixels, dpi);
    const auto fontOf = [&](const ItemLayout& layout) {
        return fonts[layout.fontPixels == 24 ? 1 : layout.fontPixels == 21 ? 2 : 0].Handle();
    };
    const int size = Scale(kIconSize, dpi);
    const HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));

    const RECT& panel = kItems[0].place;
    HDC dc = GetDC(box);
    const HGDIOBJ before = SelectObject(dc, fonts[0].Handle());
    for (const ItemLayout& layout : kItems) {
        HWND item = GetDlgItem(box, IdOf(layout.item));
        SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(layout)), FALSE);
        LONG width = Scale(layout.place.right, dpi);
        LONG height = Scale(layout.place.bottom, dpi);
        if (layout.fit == Fit::Text || layout.fit == Fit::Wrap) {
            // The labels take the size of their text.
            SelectObject(dc, fontOf(layout));
            SIZE extent{};
            GetTextExtentPoint32W(dc, layout.text, static_cast<int>(std::wcslen(layout.text)), &extent);
            width = extent.cx;
            height = extent.cy;
            if (layout.fit == Fit::Wrap) {
                // Wrapped at word breaks within its width; a stand-in face a little wider than the
                // one it was laid out for may first use the panel's room to its right.
                const LONG given = Scale(layout.place.right, dpi);
                const LONG room = Scale(panel.left + panel.right - 2 - layout.place.left, dpi);
                width = std::clamp(extent.cx, given, std::max(room, given));
                RECT wrapped{0, 0, width, 0};
                DrawTextW(dc, layout.text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                height = wrapped.bottom;
            }
        }
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // The icon is drawn at its own size in the corner of its area: the control takes the
        // icon's size.
        if (layout.fit == Fit::Icon) flags |= SWP_NOSIZE;
        SetWindowPos(item, nullptr, Scale(layout.place.left, dpi), Scale(layout.place.top, dpi), width,
                     height, flags);
        if (layout.fit == Fit::Icon) SendMessageW(item, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    SelectObject(dc, before);
    ReleaseDC(box, dc);

    // What the items drew with so far is released only now that they have the new.
    showing.fonts = std::move(fonts);
    if (showing.icon != nullptr) DestroyIcon(showing.icon);
    showing.icon = icon;
    InvalidateRect(box, nullptr, TRUE);
}

SIZE OuterSize(HWND box, UINT dpi) {
    RECT frame{0, 0, Scale(kClientSize.cx, dpi), Scale(kClientSize.cy, dpi)};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)), dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void Open(HWND box, AboutShowing& showing) {
    KeepOwnScaling(box);
    CreateItems(box);
    // Laid out for the screen the owner stands on, and centred on it, wherever the owner is.
    HWND reference = showing.owner != nullptr ? showing.owner : box;
    const UINT dpi = GetDpiForWindow(reference);
    LayOut(box, showing, dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(reference, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const SIZE outer = OuterSize(box, dpi);
    SetWindowPos(box, nullptr, work.left + (work.right - work.left - outer.cx) / 2,
                 work.top + (work.bottom - work.top - outer.cy) / 2, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(GetDlgItem(box, IDOK));
}

INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(box, DWLP_USER, lParam);
    auto* showing = reinterpret_cast<AboutShowing*>(GetWindowLongPtrW(box, DWLP_USER));
    if (showing == nullptr) return FALSE;
    // Nothing thrown may unwind through the dialog manager: it is kept and thrown again by
    // ShowAboutBox once the box is gone.
    try {
        switch (message) {
            case WM_INITDIALOG:
                Open(box, *showing);
                return FALSE;  // the focus is set: on OK
            case WM_COMMAND:
                // OK, Enter, Esc and the close box all close it.
                if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                    EndDialog(box, IDOK);
                    return TRUE;
                }
                return FALSE;
            case WM_GETDPISCALEDSIZE:
                *reinterpret_cast<SIZE*>(lParam) = OuterSize(box, static_cast<UINT>(wParam));
                SetWindowLongPtrW(box, DWLP_MSGRESULT, TRUE);
                return TRUE;
            case WM_DPICHANGED: {
                LayOut(box, *showing, HIWORD(wParam));
                const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(box, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                             suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
                return TRUE;
            }
            default:
                return FALSE;
        }
    } catch (...) {
        showing->error = std::current_exception();
        EndDialog(box, IDABORT);
        return TRUE;
    }
}

// The box's template: a frame without items, of this program's window class; the items are made
// when it opens, in pixels.
std::vector<WORD> BoxTemplate() {
    std::vector<WORD> words;
    const auto add = [&](DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    };
    const auto addText = [&](const wchar_t* text) {
        for (const wchar_t* c = text; *c != L'\0'; ++c) words.push_back(static_cast<WORD>(*c));
        words.push_back(0);
    };
    add(kBoxStyle);
    add(0);                                      // extended style
    words.insert(words.end(), {0, 0, 0, 0, 0});  // no items; place and size set when it opens
    words.push_back(0);                          // no menu
    addText(kClassName);
    addText(L"バージョン情報");
    return words;
}

}  // namespace

void ShowAboutBox(HWND owner) {
    static const ATOM boxClass = [] {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = DefDlgProcW;
        description.cbWndExtra = DLGWINDOWEXTRA;
        description.hInstance = GetModuleHandleW(nullptr);
        description.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        description.lpszClassName = kClassName;
        return RegisterClassExW(&description);
    }();
    if (boxClass == 0) throw std::runtime_error("バージョン情報の種類を登録できませんでした。");

    AboutShowing showing;
    showing.owner = owner;
    showing.face = WindowFace();
    const std::vector<WORD> words = BoxTemplate();
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words.data()),
                                owner, AboutProc, reinterpret_cast<LPARAM>(&showing));
    if (showing.error) std::rethrow_exception(showing.error);
    if (result == -1) throw std::runtime_error("バージョン情報を表示できませんでした。");
}

}  // namespace kovrin::win32
