#pragma once

#include <QString>

#include <optional>
#include <string>

#include "engine/ConversionRun.h"

class QFileDialog;
class QWidget;

namespace kovrin::qt {

// Every modal box the main window shows passes through here: the run's messages, the file
// selection's error and the open-file dialog. Tests put their own answers in its place.
class DialogService : public MessageService {
public:
    // Shows `dialog` modally; the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> ChooseFile(QFileDialog& dialog) = 0;
};

// The real boxes: a QMessageBox with no icon, its first button the default, Esc and the close
// box answering Cancel, modal to the whole application and placed over `owner`.
class QtDialogService final : public DialogService {
public:
    explicit QtDialogService(QWidget* owner);

    Answer Show(const std::string& text, const std::string& caption, Buttons buttons) override;
    std::optional<QString> ChooseFile(QFileDialog& dialog) override;

private:
    QWidget* owner_;
};

}  // namespace kovrin::qt
