/*
 * Drives a real main window from a test: input is posted to its controls as window messages, and
 * Pump then runs the message loop until the queue is empty. Dialogs go either to a script, which
 * records each one and supplies the answer, or to an implementation the test passes in. A real
 * modal box keeps Pump from returning until it closes, so WhenShown must be called beforehand; its
 * timer runs in the box's own loop and hands the box to the test's action. Windows, focus and key
 * state belong to the thread, so everything has to happen on the thread that made the window.
 */
#include "tests/win32/WindowDriver.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "platform/Unicode.h"
#include "win32/WideText.h"

namespace kovrin::testing {

using win32::Part;

namespace {

class ScriptedDialogs final : public win32::Dialogs {
public:
    explicit ScriptedDialogs(DialogScript& script) : script_(script) {}

    // The box is recorded first, so its index also picks its answer. Boxes beyond the scripted
    // answers get Cancel: with two answers, the third box is cancelled.
    Answer ShowBox(HWND, const form::Box& box) override {
        script_.boxes.push_back({std::string(box.caption), box.text, box.buttons});
        const std::size_t answered = script_.boxes.size() - 1;
        return answered < script_.answers.size() ? script_.answers[answered] : Answer::Cancel;
    }

    void ShowError(HWND, std::wstring_view message) override { script_.errors.emplace_back(message); }

    std::optional<form::FileChoice> ChooseFile(HWND, const std::optional<form::FileChoice>& last) override {
        // Recorded even when no file is chosen, so a test can check which earlier choice the
        // dialog was opened with.
        script_.opened.push_back(last);
        if (!script_.choose) return std::nullopt;
        return script_.choose(last);
    }

private:
    // Not owned: the script has to outlive the window that holds these dialogs.
    DialogScript& script_;
};

// Indexed by the value of Part, so the order must follow that enumeration. A name left out at the
// end would leave a null pointer here.
constexpr std::array<const char*, win32::kPartCount> kNames = {
    "lblFile",  "txtFile",  "btnFile",     "lblSave",      "txtSave",     "grpKovrin",  "chkTagHeader",
    "chkTitle", "txtTitle", "chkCharCode", "rgrpCharCode", "rbIso2022jp", "rbShiftJis", "rbEucJp",
    "rbUtf8",   "chkCss",   "txtCss",      "chkTagP",      "chkTagBr",    "chkEscape",  "chkLinks",
    "chkRuby",  "btnGo",    "btnAbout",    "btnQuit",
};

// What WhenShown waits for; one at a time.
struct Waiting {
    std::wstring windowClass;
    std::function<void(HWND)> action;
    int triesLeft = 0;
};
// Shared state, because the timer and enumeration callbacks are plain functions and cannot capture
// anything.
Waiting waiting;

BOOL CALLBACK FindShown(HWND window, LPARAM found) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    if (waiting.windowClass == name && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Runs at each timer tick, from whichever loop is dispatching messages. It looks again until the
// window shows or the tries are used up, and then fails the test.
void CALLBACK LookForShown(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShown, reinterpret_cast<LPARAM>(&found));
    if (found == nullptr && --waiting.triesLeft > 0) return;
    // Stopped before the action runs, as the action may dispatch messages and a further tick would
    // look again. Moving the action out also lets it call WhenShown itself.
    KillTimer(nullptr, timer);
    std::function<void(HWND)> action = std::exchange(waiting.action, nullptr);
    if (found == nullptr) {
        ADD_FAILURE() << "no window of class " << Narrow(waiting.windowClass) << " showed";
        return;
    }
    action(found);
}

}  // namespace

// Built once and shared by all windows. The services refer to the file service and the encoder,
// which are declared first and so are destroyed last.
const form::Services& WindowServices() {
    static const std::unique_ptr<FileService> files = platform::MakeFileService();
    static const text::SystemTextEncoder encoder;
    static const form::Services services{*files, encoder,
                                         [](int) { ADD_FAILURE() << "the quit button was pressed"; }};
    return services;
}

std::unique_ptr<win32::Dialogs> Scripted(DialogScript& script) {
    return std::make_unique<ScriptedDialogs>(script);
}

std::string NameOf(Part part) {
    return kNames[static_cast<std::size_t>(part)];
}

WindowDriver::WindowDriver() : WindowDriver(Scripted(script_)) {}

WindowDriver::WindowDriver(std::unique_ptr<win32::Dialogs> dialogs)
    : window_(std::make_unique<win32::TfrmKovrin>(WindowServices(), std::move(dialogs))) {
    window_->Show();
    Pump();
}

WindowDriver::~WindowDriver() {
    // The window goes first, while the script it may refer to still exists; the pump then clears
    // messages left in the thread's queue for the next test.
    window_.reset();
    Pump();
}

void WindowDriver::Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Dropped, so that closing one window does not end the loops of later tests.
        if (message.message == WM_QUIT) continue;
        if (window_ && window_->PreTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void WindowDriver::Click(Part part) {
    HWND item = Item(part);
    RECT client{};
    GetClientRect(item, &client);
    // The middle of the control in its own client coordinates, as mouse messages expect.
    const LPARAM middle = MAKELPARAM((client.right - client.left) / 2, (client.bottom - client.top) / 2);
    PostMessageW(item, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageW(item, WM_LBUTTONUP, 0, middle);
    Pump();
}

void WindowDriver::Press(UINT key, bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // Posted keys do not change the thread's key state, so Shift is set in it by hand for code
    // that asks GetKeyState, and released again after the pump.
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    HWND target = GetFocus() != nullptr ? GetFocus() : window_->Handle();
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    // Bits 0 to 15 hold the repeat count and bits 16 to 23 the scan code; a release also sets bits
    // 30 and 31. Tab, scan code 0x0F, gives 0x000F0001 down and 0xC00F0001 up.
    PostMessageW(target, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(1 | (scan << 16) | (1u << 30) | (1u << 31)));
    Pump();
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

void WindowDriver::Type(std::wstring_view text) {
    HWND target = GetFocus();
    for (const wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
    Pump();
}

// Does not clear the box first: the characters go in at the caret or replace the selection.
void WindowDriver::TypeInto(Part part, std::wstring_view text) {
    SetFocus(Item(part));
    Type(text);
}

std::string WindowDriver::FocusName() const {
    HWND focus = GetFocus();
    if (focus == nullptr) return "<none>";
    for (std::size_t i = 0; i < win32::kPartCount; ++i) {
        if (window_->Item(static_cast<Part>(i)) == focus) return kNames[i];
    }
    return "<elsewhere>";
}

void WhenShown(std::wstring windowClass, std::function<void(HWND)> action) {
    // 500 looks, 10 ms apart, give the window about five seconds to appear. A second call before
    // then replaces the first wait.
    waiting = {std::move(windowClass), std::move(action), 500};
    SetTimer(nullptr, 0, 10, LookForShown);
}

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    // The length asked for beforehand may be too large, so the string is cut to the number of
    // units really copied, without the null.
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

RECT PlaceOf(HWND window) {
    RECT place{};
    GetWindowRect(window, &place);
    if (HWND parent = GetParent(window);
        parent != nullptr && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) {
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&place), 2);
    }
    return place;
}

std::string Narrow(std::wstring_view wide) {
    return text::Utf8FromUtf16OrReplace(std::u16string(wide.begin(), wide.end()));
}

}  // namespace kovrin::testing
