#include "form/MainForm.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/EncodingDetector.h"
#include "engine/Paths.h"
#include "messages/Messages.h"
#include "platform/Unicode.h"

namespace kovrin::form {

namespace {

Box BadFileNameBox() {
    return {std::string(messages::kBadFileName), messages::kBadFileNameCaption, Buttons::Ok};
}

// A path typed, chosen or handed over that names no file in Unicode (it holds a lone surrogate).
class BadFileName : public std::runtime_error {
public:
    BadFileName() : std::runtime_error("the path holds a lone surrogate") {}
};

// The path an edit box's text names. Never a stand-in character for one it cannot convert: that
// would name another file.
std::filesystem::path PathOf(std::u16string_view typed) {
    std::optional<std::filesystem::path> path = text::PathFromUtf16OrRefuse(typed);
    if (!path) throw BadFileName();
    return std::move(*path);
}

// The run's messages as the window's boxes.
class BoxMessages final : public MessageService {
public:
    explicit BoxMessages(FormView& view) : view_(view) {}

    Answer Show(const Message& message) override {
        return view_.ShowBox({messages::BoxText(message), messages::Caption(message.kind), message.buttons});
    }

private:
    FormView& view_;
};

}  // namespace

MainForm::MainForm(FormView& view, FileService& files, const TextEncoder& encoder)
    : view_(view), files_(files), encoder_(encoder) {
    enabled_.fill(true);
    for (const Control box : {Control::chkTagHeader, Control::chkTitle, Control::chkCharCode, Control::chkCss,
                              Control::chkTagP, Control::chkTagBr})
        checked_[Index(box)] = true;
}

void MainForm::TextChanged(Control control, std::u16string_view text) {
    texts_[Index(control)] = text;
}

void MainForm::CheckChanged(Control control, bool checked) {
    if (checked_[Index(control)] == checked) return;
    checked_[Index(control)] = checked;
    view_.Refresh(control);
    ApplyEnablingRules();
}

void MainForm::CharCodeChanged(std::int32_t index) {
    if (charCode_ == index) return;
    charCode_ = index;
    view_.Refresh(Control::rgrpCharCode);
}

void MainForm::SetEnabled(Control control, bool enabled) {
    if (enabled_[Index(control)] == enabled) return;
    enabled_[Index(control)] = enabled;
    view_.Refresh(control);
}

void MainForm::SetText(Control control, std::u16string_view text) {
    std::u16string& held = texts_[Index(control)];
    if (held == text) return;
    std::u16string previous = std::exchange(held, std::u16string(text));
    try {
        view_.Refresh(control);
    } catch (...) {
        // What the box could not be made to show, the run must not take either.
        held = std::move(previous);
        throw;
    }
}

void MainForm::ApplyEnablingRules() {
    // Only the enabled states follow the ticks; a disabled control keeps its tick, text and
    // selection.
    const bool header = Checked(Control::chkTagHeader);
    SetEnabled(Control::chkTitle, header);
    SetEnabled(Control::txtTitle, header && Checked(Control::chkTitle));
    SetEnabled(Control::chkCharCode, header);
    SetEnabled(Control::rgrpCharCode, header && Checked(Control::chkCharCode));
    SetEnabled(Control::chkCss, header);
    SetEnabled(Control::txtCss, header && Checked(Control::chkCss));
}

ConversionOptions MainForm::Options() const {
    ConversionOptions options;
    options.tagP = Checked(Control::chkTagP);
    options.tagBr = Checked(Control::chkTagBr);
    options.escape = Checked(Control::chkEscape);
    options.links = Checked(Control::chkLinks);
    options.ruby = Checked(Control::chkRuby);
    options.tagHeader = Checked(Control::chkTagHeader);
    options.title = Checked(Control::chkTitle);
    options.titleText = text::Utf8FromUtf16OrReplace(Text(Control::txtTitle));
    options.charCode = Checked(Control::chkCharCode);
    options.charCodeIndex = charCode_;
    options.css = Checked(Control::chkCss);
    options.cssHref = text::Utf8FromUtf16OrReplace(Text(Control::txtCss));
    return options;
}

void MainForm::btnGoClick() {
    // A path with a lone surrogate names no file in Unicode; kovrin-convert.exe refuses it too.
    if (!text::IsWellFormedUtf16(Text(Control::txtFile)) ||
        !text::IsWellFormedUtf16(Text(Control::txtSave))) {
        view_.ShowBox(BadFileNameBox());
        return;
    }
    BoxMessages messages(view_);
    // The paths and options are read inside the run, so that a failure to convert them ends on
    // the run's own error path.
    const RunEnd end = RunConversion(
        [this] {
            return RunInputs{PathOf(Text(Control::txtFile)), PathOf(Text(Control::txtSave)), Options()};
        },
        messages, files_, encoder_);
    if (end == RunEnd::Succeeded) view_.Focus(Control::btnQuit);
}

void MainForm::btnFileClick() {
    std::optional<FileChoice> chosen = view_.ChooseFile(lastChoice_);
    if (!chosen) return;
    lastChoice_ = std::move(chosen);
    ProposeFor(lastChoice_->path);
}

std::optional<std::filesystem::path> SourceFileArgument(std::span<const std::filesystem::path> arguments) {
    if (arguments.empty()) return std::nullopt;
    const std::filesystem::path& argument = arguments.front();
    const auto& native = argument.native();
    if (native.empty() || native.front() == '-') return std::nullopt;
    // Made absolute as the open-file dialog gives a path; as it is where the current folder is gone.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    return error ? argument : absolute;
}

void MainForm::TakeStartArguments(std::span<const std::filesystem::path> arguments) {
    if (const std::optional<std::filesystem::path> source = SourceFileArgument(arguments))
        TakeSourceFile(text::Utf16FromPathOrReplace(*source));
}

bool MainForm::TakesDrop(std::span<const DroppedItem> items) {
    return items.size() == 1 && !items.front().path.empty() && !items.front().folder;
}

bool MainForm::Drop(std::span<const DroppedItem> items) {
    if (!TakesDrop(items)) return false;
    TakeSourceFile(items.front().path);
    return true;
}

void MainForm::TakeSourceFile(std::u16string_view path) {
    FileChoice choice{std::u16string(path), lastChoice_ ? lastChoice_->fileType : 0};
    lastChoice_ = std::move(choice);
    ProposeFor(lastChoice_->path);
}

void MainForm::ProposeFor(const std::u16string& path) {
    std::filesystem::path source;
    try {
        SetText(Control::txtFile, path);
        source = PathOf(path);
        SetText(Control::txtSave, text::Utf16FromPathOrReplace(ProposeSavePath(source)));
    } catch (...) {
        // Whatever went wrong, the user is told the name was not right; a path already written
        // to the source box stays there, and no file is read for it.
        view_.ShowBox(BadFileNameBox());
        return;
    }
    ProposeEncodingOf(source);
}

void MainForm::ProposeEncodingOf(const std::filesystem::path& source) {
    // Opened as the run opens it and closed again at once, so the run finds it free. A file that
    // is missing or cannot be read, and bytes that can't tell, leave the user's selection.
    const std::unique_ptr<SourceFile> file = files_.OpenRead(source);
    if (!file) return;
    if (const std::optional<Encoding> found = DeclaredEncodingOf(DetectEncoding(*file)))
        CharCodeChanged(static_cast<std::int32_t>(*found));
}

void MainForm::btnAboutClick() {
    SetEnabled(Control::btnAbout, false);
    try {
        view_.ShowAbout();
    } catch (...) {
        SetEnabled(Control::btnAbout, true);
        throw;
    }
    SetEnabled(Control::btnAbout, true);
    // Disabling the button moved the focus on; it comes back, so that a second Enter does not
    // press the next button.
    view_.Focus(Control::btnAbout);
}

ExitRequest MainForm::btnQuitClick() const {
    return {0};
}

}  // namespace kovrin::form
