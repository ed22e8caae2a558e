#include "qt/DialogService.h"

#include <QCompleter>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

#include "qt/TextBytes.h"

namespace kovrin::qt {

namespace {

// Room in a title bar beside the caption: the window icon, the close box and the margins.
constexpr int kTitleBarExtras = 96;

}  // namespace

QtDialogService::QtDialogService(QWidget* owner) : owner_(owner) {}

Answer QtDialogService::ShowBox(const form::Box& shown) {
    QMessageBox box(owner_);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(WidgetText(shown.caption));
    // A path may hold "<" and ">"; the text is never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(WidgetText(std::string_view(shown.text)));
    if (shown.buttons == Buttons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    // A close box and nothing else in the title bar, and wide enough to show the whole caption,
    // as the system's own message boxes are.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int captionWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.setWindowModality(Qt::ApplicationModal);
    // Esc and the close box end the box with its escape button, so anything but OK is Cancel.
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<QString> QtDialogService::ChooseFile(QFileDialog& dialog) {
    const int result = dialog.exec();
    // The name box's completer offers names whenever the dialog's model ends reading a folder,
    // also one that a path typed quickly named and that is read only after Return has closed the
    // dialog: its popup would then stay alone and take every key of the application. Without a
    // widget it offers nothing, and hides its popup; the name box takes it back with the focus.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) completer->setWidget(nullptr);
    if (result != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace kovrin::qt
