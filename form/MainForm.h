#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/ConversionRun.h"

// The main window's behaviour, apart from any window toolkit: what each control shows and whether
// it is enabled, the rules by which the option boxes enable one another, what the buttons do and
// where the focus goes. A toolkit's window is a view of it: it reports clicks, ticks and typed
// text, and shows what the model says.
namespace kovrin::form {

// The controls the model gives a state to, in tab order.
enum class Control : std::size_t {
    txtFile,
    btnFile,
    txtSave,
    chkTagHeader,
    chkTitle,
    txtTitle,
    chkCharCode,
    rgrpCharCode,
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
inline constexpr std::size_t kControlCount = 18;

// Every control is a tab stop, in this order; the radio group is one stop, at its selected item.
// Shift+Tab goes backwards, after the last the first follows, disabled controls are passed over.
inline constexpr std::array<Control, kControlCount> kTabOrder = {
    Control::txtFile,  Control::btnFile,     Control::txtSave,      Control::chkTagHeader, Control::chkTitle,
    Control::txtTitle, Control::chkCharCode, Control::rgrpCharCode, Control::chkCss,       Control::txtCss,
    Control::chkTagP,  Control::chkTagBr,    Control::chkEscape,    Control::chkLinks,     Control::chkRuby,
    Control::btnGo,    Control::btnAbout,    Control::btnQuit,
};

// The open-file dialog's file types in the order it lists them.
struct FileType {
    std::string_view description;
    std::string_view pattern;
};
inline constexpr std::array<FileType, 2> kFileTypes = {{
    {"テキスト(*.txt)", "*.txt"},
    {"すべてのファイル(*.*)", "*.*"},
}};

// A choice in the open-file dialog: the chosen path as the dialog gives it, and the index in
// kFileTypes of the type selected with it.
struct FileChoice {
    std::u16string path;
    std::size_t fileType = 0;
};

// A message box as the window shows it: the text and caption in UTF-8, no icon, the first button
// the default, modal to the whole application.
struct Box {
    std::string text;
    std::string_view caption;
    Buttons buttons;
};

// What the model needs of a window.
class FormView {
public:
    virtual ~FormView() = default;

    // The model's state of `control` changed: its tick, text, selection or enabled state.
    virtual void Refresh(Control control) = 0;

    virtual void Focus(Control control) = 0;

    // Shows `box` and waits; Esc and the close box answer Cancel.
    virtual Answer ShowBox(const Box& box) = 0;

    // Shows the open-file dialog and waits. It opens at `last` (its folder, name and type), or as
    // it first opens when there was no choice yet. Nothing when the user cancels.
    virtual std::optional<FileChoice> ChooseFile(const std::optional<FileChoice>& last) = 0;

    // Shows the About box and waits until it is closed.
    virtual void ShowAbout() = 0;
};

// A thing dropped on the window, as its view finds it.
struct DroppedItem {
    std::u16string path;  // empty where it is no local file (a web link, say)
    bool folder = false;  // a folder, or a link to one
};

// What the quit button asks of the program: to end the process at once with `status`.
struct ExitRequest {
    int status = 0;
};

// The source file the program's arguments name (see MainForm::TakeStartArguments), made absolute;
// nothing where they name none.
std::optional<std::filesystem::path> SourceFileArgument(std::span<const std::filesystem::path> arguments);

// What a program's start-up hands its window: the services of the runs and the way the process
// ends, which the window calls on the start-up's behalf when the model asks for it.
struct Services {
    FileService& files;
    const TextEncoder& encoder;
    std::function<void(int status)> exit;
};

class MainForm {
public:
    // The window as it opens: the six check boxes of the frame, p and br ticked, the three of the
    // text's rewriting (escape, links, ruby) not, every control enabled, the three edit boxes
    // empty, the first encoding selected. No enabling rule ties the three to the others. The view shows that
    // state once it is bound.
    MainForm(FormView& view, FileService& files, const TextEncoder& encoder);

    bool Enabled(Control control) const { return enabled_[Index(control)]; }
    bool Checked(Control control) const { return checked_[Index(control)]; }
    const std::u16string& Text(Control control) const { return texts_[Index(control)]; }
    std::int32_t CharCodeIndex() const { return charCode_; }  // -1: no item selected

    // What the view reports: a text changed (typed, pasted or set by the program), a tick changed
    // (by the mouse, the keyboard or the program), an encoding selected.
    void TextChanged(Control control, std::u16string_view text);
    void CheckChanged(Control control, bool checked);
    void CharCodeChanged(std::int32_t index);

    // The buttons. 実行 runs a conversion with what the controls hold (a path with a lone
    // surrogate is refused with the bad-name box, never run with a stand-in); 参照... takes a
    // choice in the open-file dialog (below); About shows the About box with its button disabled
    // meanwhile; 終了 asks for the process to end at once, without closing the window first, with
    // the status it returns (0).
    //
    // A choice in the open-file dialog, however it comes (参照..., a start argument, a drop), fills
    // the source box and proposes what goes with it: the save path, and the encoding its first
    // bytes name (EncodingDetector.h; UTF-16 as utf-8, which the run writes it in), selected in the
    // radio group whether 文字コード指定 is ticked or not, so it is there once it is. Bytes that
    // can't tell, a file that is missing or cannot be read leave the selection as it was; a path
    // that names no file in Unicode is refused with the bad-name box and nothing is read.
    void btnGoClick();
    void btnFileClick();
    void btnAboutClick();
    [[nodiscard]] ExitRequest btnQuitClick() const;

    // The program's arguments after its name: the first, unless it is empty or begins with "-",
    // names a source file (a desktop's "Open with" passes it so), made absolute and taken as a
    // choice in the open-file dialog. Every other argument is ignored.
    void TakeStartArguments(std::span<const std::filesystem::path> arguments);

    // Whether a drop of `items` is taken: one file, not a folder, as the open-file dialog gives
    // one file at a time and never a folder. A view asks while a drag passes over the window.
    static bool TakesDrop(std::span<const DroppedItem> items);

    // Takes a dropped file as a choice in the open-file dialog; false, and nothing done, where
    // the drop is not taken.
    bool Drop(std::span<const DroppedItem> items);

    // A source handed to the window in another way, taken as a choice in the open-file dialog.
    void TakeSourceFile(std::u16string_view path);

    // The twelve option values as the controls hold them, enabled or not: what a run copies.
    ConversionOptions Options() const;

private:
    static constexpr std::size_t Index(Control control) { return static_cast<std::size_t>(control); }

    void SetEnabled(Control control, bool enabled);
    void SetText(Control control, std::u16string_view text);
    void ApplyEnablingRules();
    // Shows `path` in the source box and proposes the save path and the encoding for it.
    void ProposeFor(const std::u16string& path);
    void ProposeEncodingOf(const std::filesystem::path& source);

    FormView& view_;
    FileService& files_;
    const TextEncoder& encoder_;
    std::array<bool, kControlCount> enabled_{};
    std::array<bool, kControlCount> checked_{};
    std::array<std::u16string, kControlCount> texts_;
    std::int32_t charCode_ = 0;
    std::optional<FileChoice> lastChoice_;  // what the open-file dialog opens at
};

}  // namespace kovrin::form
