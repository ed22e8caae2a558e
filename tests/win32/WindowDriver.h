#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/Dialogs.h"
#include "win32/MainWindow.h"

namespace kovrin::testing {

// What a message box of the window showed, as the window handed it over.
struct BoxSeen {
    std::string caption;
    std::string text;
    Buttons buttons;
};

// The boxes and the open-file dialog of a window under test: message boxes answered from a list
// (Cancel once it is used up), file choices made by a function, and a record of all of them.
struct DialogScript {
    std::vector<Answer> answers;
    std::function<std::optional<form::FileChoice>(const std::optional<form::FileChoice>& last)> choose;

    std::vector<BoxSeen> boxes;
    std::vector<std::wstring> errors;
    std::vector<std::optional<form::FileChoice>> opened;  // where the dialog opened each time
};

// What the program's start-up hands a window, for a window under test: the real file layer and
// encoder of typed text. The quit button, which would end the test program, fails the test.
const form::Services& WindowServices();

// A Dialogs that follows `script`, which must outlive it.
std::unique_ptr<win32::Dialogs> Scripted(DialogScript& script);

// The name of a part of the main window ("txtFile"), as the tests write it.
std::string NameOf(win32::Part part);

// A main window shown with scripted boxes (or others), driven as a user would: the input arrives as messages
// in the thread's queue and goes through the program's own message handling.
class WindowDriver {
public:
    WindowDriver();
    // The window with other boxes: the system's own, say.
    explicit WindowDriver(std::unique_ptr<win32::Dialogs> dialogs);
    ~WindowDriver();

    win32::TfrmKovrin& Window() { return *window_; }
    HWND Item(win32::Part part) const { return window_->Item(part); }
    DialogScript& Script() { return script_; }

    // Handles every message waiting, as the program's message loop does.
    void Pump();

    // A left click in the middle of `part`.
    void Click(win32::Part part);
    // A key pressed and released where the focus is; Shift held with it when asked.
    void Press(UINT key, bool shift = false);
    // `text` typed where the focus is, one character at a time.
    void Type(std::wstring_view text);
    // The focus moved to `part` and `text` typed there.
    void TypeInto(win32::Part part, std::wstring_view text);

    // The name of the part that has the focus; "<none>" or "<elsewhere>" otherwise.
    std::string FocusName() const;

private:
    DialogScript script_;
    std::unique_ptr<win32::TfrmKovrin> window_;
};

// Runs `action` on the first visible window of class `windowClass` of this thread as soon as it
// shows: a modal box blocks the test, so the action is what answers or closes it. A failure of
// the test when none shows within five seconds.
void WhenShown(std::wstring windowClass, std::function<void(HWND)> action);

// The text of a window or control.
std::wstring TextOf(HWND window);

// The window's rectangle in its parent's client area (the screen's for a top-level window).
RECT PlaceOf(HWND window);

// A wide string as UTF-8, for readable failure messages.
std::string Narrow(std::wstring_view text);

}  // namespace kovrin::testing
