#include "ui/DialogService.h"

#include <QFileDialog>
#include <QMessageBox>

#include "ui/TextBytes.h"

namespace kovrin::ui {

QtDialogService::QtDialogService(QWidget* owner) : owner_(owner) {}

Answer QtDialogService::Show(const std::string& text, const std::string& caption,
                             Buttons buttons) {
    QMessageBox box(owner_);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QString::fromStdString(caption));
    // A path may hold "<" and ">"; the text is never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(MessageText(text));
    if (buttons == Buttons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Esc and the close box end the box with its escape button, so anything but OK is Cancel.
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<QString> QtDialogService::ChooseFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace kovrin::ui
