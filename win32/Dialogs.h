#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "form/MainForm.h"

namespace kovrin::win32 {

// Every box the main window shows but the About box passes through here: the message boxes of a
// run and of file selection, the error box and the open-file dialog. Tests put a script of
// answers in its place.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box owned by `owner` and modal to the application: no icon, OK the default, Esc
    // and the close box answer Cancel.
    virtual Answer ShowBox(HWND owner, const form::Box& box) = 0;

    // The error box of an exception that escaped a handler: `message`, the caption "KOVRIN", an
    // error icon and OK.
    virtual void ShowError(HWND owner, std::wstring_view message) = 0;

    // The open-file dialog, opened at `last` (its folder, name and file type) or, without it, in
    // the current folder with the first file type. Nothing when the user cancels.
    virtual std::optional<form::FileChoice> ChooseFile(HWND owner,
                                                       const std::optional<form::FileChoice>& last) = 0;
};

// The system's own: MessageBoxW and GetOpenFileNameW.
class SystemDialogs final : public Dialogs {
public:
    Answer ShowBox(HWND owner, const form::Box& box) override;
    void ShowError(HWND owner, std::wstring_view message) override;
    std::optional<form::FileChoice> ChooseFile(HWND owner,
                                               const std::optional<form::FileChoice>& last) override;
};

}  // namespace kovrin::win32
