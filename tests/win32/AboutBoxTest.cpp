// The real About box over the real main window: opened by the About button, looked at while it
// is shown, and closed each way a user closes it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/RowName.h"
#include "tests/win32/WindowDriver.h"

namespace kovrin::testing {
namespace {

using kovrin::testing::PrintTo;

using win32::Part;

enum class Closing { ClickOk, Enter, Escape, CloseBox };

// One closing per row, so a closing that leaves something behind fails under its own test name.
struct ClosingRow {
    const char* name;
    Closing closing;
};

// What the box showed while it was open.
struct AboutSeen {
    // The defaults here and below are values the test rejects, so a field that LookAt never filled
    // can't pass by chance.
    bool shown = false;
    std::wstring caption;
    bool aboutButtonEnabled = true;
    bool mainWindowEnabled = true;
    bool focusOnOk = false;
    int tabStops = 0;
    std::vector<std::string> texts;
    bool icon = false;
    RECT iconPlace{};
    RECT client{};
    POINT centre{};
    DWORD style = 0;
    LONG productHeight = 0;
    LONG versionHeight = 0;
};

// Asks the control for its font handle and reads the height from it. A control without a font of
// its own answers 0; GetObjectW then fails and the zeroed LOGFONTW gives 0.
LONG FontHeightOf(HWND item) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(item, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

// Copies what the test needs into plain values while the box is up, because the box and its
// controls are gone by the time the expectations run. It must run on the thread that owns the box,
// since GetFocus sees only the calling thread's focus.
AboutSeen LookAt(HWND box, const WindowDriver& w) {
    AboutSeen seen;
    seen.shown = true;
    seen.caption = TextOf(box);
    seen.aboutButtonEnabled = IsWindowEnabled(w.Item(Part::btnAbout));
    seen.mainWindowEnabled = IsWindowEnabled(GetParent(w.Item(Part::btnAbout)));
    seen.focusOnOk = GetFocus() == GetDlgItem(box, IDOK);
    seen.style = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
    GetClientRect(box, &seen.client);
    RECT frame{};
    GetWindowRect(box, &frame);
    seen.centre = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    // The children come in Z order, which settles the order of the texts compared later.
    for (HWND item = GetWindow(box, GW_CHILD); item != nullptr; item = GetWindow(item, GW_HWNDNEXT)) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(item, GWL_STYLE));
        if (style & WS_TABSTOP) ++seen.tabStops;
        // The low style bits mean different things to different control classes: an auto check box
        // has the same value as SS_ICON. The check holds as long as the box has no such button.
        if ((style & SS_TYPEMASK) == SS_ICON) {
            seen.icon = SendMessageW(item, STM_GETICON, 0, 0) != 0;
            seen.iconPlace = PlaceOf(item);
            continue;
        }
        const std::wstring text = TextOf(item);
        // Controls without text are left out of the list but have already been counted as tab
        // stops.
        if (text.empty()) continue;
        seen.texts.push_back(Narrow(text));
        if (text == L"Kovrin") seen.productHeight = FontHeightOf(item);
        if (text == L"Ver.1.0") seen.versionHeight = FontHeightOf(item);
    }
    return seen;
}

// Posts its messages instead of sending them, so they pass through the box's message loop as real
// input does. Keys need this, as dialog handling of Enter and Escape happens in the loop, not in
// the control.
void Close(HWND box, Closing closing) {
    HWND ok = GetDlgItem(box, IDOK);
    switch (closing) {
        case Closing::ClickOk:
            // A button reports a click on release, so both halves are needed, and both points must
            // lie inside it.
            PostMessageW(ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessageW(ok, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            break;
        case Closing::Enter:
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
            break;
        case Closing::Escape:
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
            break;
        case Closing::CloseBox:
            // The same command that the title bar's close box gives.
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
    }
}

// Takes the work area, which leaves out the task bar. GetMonitorInfoW fails unless cbSize is set
// first.
POINT WorkAreaCentre(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return {(monitor.rcWork.left + monitor.rcWork.right) / 2,
            (monitor.rcWork.top + monitor.rcWork.bottom) / 2};
}

class AboutBox : public ::testing::TestWithParam<ClosingRow> {};

TEST_P(AboutBox, OpensOverTheDisabledButtonAndClosesLeavingNothing) {
    WindowDriver w;
    // Wherever the main window stands, the box opens centred on the screen.
    SetWindowPos(w.Window().Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Opened a few times in a row: each showing is a new box, destroyed when it closes.
    for (int showing = 0; showing < 3; ++showing) {
        // Declared inside the loop so that a look left over from an earlier showing can't satisfy
        // this one.
        AboutSeen seen;
        // Has to be set up before the click: the expectations read what it saw as soon as Click
        // returns.
        WhenShown(L"TAboutBox", [&](HWND box) {
            seen = LookAt(box, w);
            Close(box, GetParam().closing);
        });
        w.Click(Part::btnAbout);

        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(Narrow(seen.caption), "バージョン情報");
        // IsWindowEnabled reports a window's own flag and not its parent's, so the button and the
        // main window are checked apart.
        EXPECT_FALSE(seen.aboutButtonEnabled);
        EXPECT_FALSE(seen.mainWindowEnabled) << "the rest of the program takes no input meanwhile";
        EXPECT_TRUE(seen.focusOnOk);
        EXPECT_EQ(seen.tabStops, 1) << "OK is the only stop";
        EXPECT_EQ(seen.texts,
                  (std::vector<std::string>{"Kovrin", "Ver.1.0", "Copyright (C) 2026 Kovrin developers",
                                            "HTMLタグを追加します。", "OK"}));
        EXPECT_TRUE(seen.icon);
        EXPECT_EQ(seen.iconPlace.left, 34);
        EXPECT_EQ(seen.iconPlace.top, 18);
        EXPECT_EQ(seen.iconPlace.right - seen.iconPlace.left, 32);
        // A negative height is the character height without internal leading.
        EXPECT_EQ(seen.productHeight, -24);
        EXPECT_EQ(seen.versionHeight, -21);
        EXPECT_EQ(seen.client.right, 298);
        EXPECT_EQ(seen.client.bottom, 150);
        // A fixed dialog frame: a close box, nothing to resize, minimise or maximise it with.
        EXPECT_TRUE(seen.style & WS_SYSMENU);
        EXPECT_FALSE(seen.style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
        const POINT centre = WorkAreaCentre(w.Window().Handle());
        // Halving whole pixels can lose one. A box 179 high on a work area 1080 high may stand at
        // 450 to 629, whose centre comes out as 539 and not 540.
        EXPECT_LE(std::abs(seen.centre.x - centre.x), 1);
        EXPECT_LE(std::abs(seen.centre.y - centre.y), 1);

        // Searches the top-level windows of the whole desktop, so a box left open by another
        // running copy would fail this too.
        EXPECT_EQ(FindWindowW(L"TAboutBox", nullptr), nullptr);
        EXPECT_TRUE(IsWindowEnabled(w.Item(Part::btnAbout)));
        EXPECT_EQ(w.FocusName(), "btnAbout");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, AboutBox,
                         ::testing::Values(ClosingRow{"ClickOk", Closing::ClickOk},
                                           ClosingRow{"Enter", Closing::Enter},
                                           ClosingRow{"Escape", Closing::Escape},
                                           ClosingRow{"CloseBox", Closing::CloseBox}),
                         RowName());

}  // namespace
}  // namespace kovrin::testing
