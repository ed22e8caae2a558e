#pragma once

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "form/MainForm.h"
#include "win32/Dialogs.h"
#include "win32/WindowFont.h"

namespace kovrin::win32 {

// The child windows of the main window, in the order they are made: the order of their places
// on top of one another and the order in which Tab visits them.
enum class Part : int {
    lblFile,
    txtFile,
    btnFile,
    lblSave,
    txtSave,
    grpKovrin,
    chkTagHeader,
    chkTitle,
    txtTitle,
    chkCharCode,
    rgrpCharCode,
    rbIso2022jp,
    rbShiftJis,
    rbEucJp,
    rbUtf8,
    chkCss,
    txtCss,
    chkTagP,
    chkTagBr,
    chkEscape,
    chkLinks,
    chkRuby,
    btnGo,
    btnAbout,
    btnQuit,
};
inline constexpr std::size_t kPartCount = 25;

// The main window: a view of the window model. Its controls show what the model holds; their
// clicks, ticks and texts go to the model.
class TfrmKovrin final : private form::FormView {
public:
    // Builds the window, hidden, with every option at its default, for runs with `services`; its
    // boxes and the open-file dialog go through `dialogs`.
    TfrmKovrin(const form::Services& services, std::unique_ptr<Dialogs> dialogs);
    ~TfrmKovrin() override;

    TfrmKovrin(const TfrmKovrin&) = delete;
    TfrmKovrin& operator=(const TfrmKovrin&) = delete;

    HWND Handle() const { return window_.handle; }
    HWND Item(Part part) const { return items_[static_cast<std::size_t>(part)]; }
    UINT Dpi() const { return dpi_; }

    // Shows the window with the keyboard focus in the source box.
    void Show();

    // The keyboard handling of a dialog for a message of the message loop: Tab and Shift+Tab,
    // the arrow keys in the encoding group, Enter on a focused button. True when it was handled
    // and must not be dispatched.
    bool PreTranslate(MSG& message);

    // The nine option values as the controls hold them, enabled or not: what a run copies.
    ConversionOptions ReadOptions() const { return form_->Options(); }

    // The program's arguments after its name, which may name a source file (form::MainForm).
    void TakeStartArguments(std::span<const std::filesystem::path> arguments);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowException(std::exception_ptr error) noexcept;

    void CreateParts();
    void AddHint(Part part, const wchar_t* hint);
    void LayOut(UINT dpi);
    // The window's outer size at `dpi` around a client area of the size `client`.
    SIZE FrameAround(SIZE client, UINT dpi) const;
    void SetIcons(UINT dpi);
    void OnCommand(Part part, UINT code);
    void OnDropFiles(HDROP drop);
    void RestoreFocus();
    LRESULT DefaultButton() const;

    void btnGoClick();
    void btnFileClick();
    void btnAboutClick();
    // Ends the process at once through the start-up's exit, with the status the model asks for.
    void btnQuitClick();
    // A check box's tick changed, by the mouse or the keyboard.
    void CheckClick(form::Control control);
    // An encoding was selected, by the mouse or the arrow keys.
    void CharCodeClick(Part item);
    // An edit box's text changed: typed, pasted or set by the program.
    void TextChange(form::Control control);

    void Refresh(form::Control control) override;
    void Focus(form::Control control) override;
    Answer ShowBox(const form::Box& box) override;
    std::optional<form::FileChoice> ChooseFile(const std::optional<form::FileChoice>& last) override;
    void ShowAbout() override;

    // Destroys the window it holds, its children with it, without running this view's handlers
    // (the window is then being destroyed with the view).
    struct OwnedWindow {
        HWND handle = nullptr;
        ~OwnedWindow();
        operator HWND() const { return handle; }
    };
    // An icon loaded for one size, released with the holder.
    struct OwnedIcon {
        HICON handle = nullptr;
        ~OwnedIcon();
        OwnedIcon& operator=(HICON icon);
    };

    std::unique_ptr<Dialogs> dialogs_;
    std::function<void(int status)> exit_;
    std::unique_ptr<form::MainForm> form_;
    std::wstring face_;
    std::optional<WindowFont> font_;
    OwnedIcon bigIcon_;
    OwnedIcon smallIcon_;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HWND lastFocus_ = nullptr;  // where the focus goes back when the window is activated again
    std::array<HWND, kPartCount> items_{};
    HWND hints_ = nullptr;
    OwnedWindow window_;  // last: the window goes first, before what it uses
};

}  // namespace kovrin::win32
