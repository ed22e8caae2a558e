#pragma once

#include <QString>

#include <optional>

#include "form/MainForm.h"

class QFileDialog;
class QWidget;

namespace kovrin::qt {

// Every modal box the main window shows passes through here: the message boxes and the open-file
// dialog. Tests put their own answers in its place.
class DialogService {
public:
    virtual ~DialogService() = default;

    virtual Answer ShowBox(const form::Box& box) = 0;

    // Shows `dialog` modally; the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> ChooseFile(QFileDialog& dialog) = 0;
};

// The real boxes: a QMessageBox with no icon, its first button the default, Esc and the close
// box answering Cancel, modal to the whole application and placed over `owner`.
class QtDialogService final : public DialogService {
public:
    explicit QtDialogService(QWidget* owner);

    Answer ShowBox(const form::Box& box) override;
    std::optional<QString> ChooseFile(QFileDialog& dialog) override;

private:
    QWidget* owner_;
};

}  // namespace kovrin::qt
