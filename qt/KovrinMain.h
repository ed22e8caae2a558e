#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "form/MainForm.h"
#include "platform/TextEncoding.h"

class QDropEvent;
class QFileDialog;

namespace Ui {
class TfrmKovrin;
}

namespace kovrin::qt {
class DialogService;
}

// The main window: a view of the window model. Its controls show what the model holds; their
// clicks, ticks and texts go to the model.
class TfrmKovrin : public QWidget, private kovrin::form::FormView {
    Q_OBJECT

public:
    // Builds the window with every option at its default; it shows real message boxes and the
    // real open-file dialog.
    explicit TfrmKovrin(QWidget* owner);
    // The same window with its boxes and the dialog answered by `dialogs`.
    TfrmKovrin(QWidget* owner, std::unique_ptr<kovrin::qt::DialogService> dialogs);
    ~TfrmKovrin() override;

    TfrmKovrin(const TfrmKovrin&) = delete;
    TfrmKovrin& operator=(const TfrmKovrin&) = delete;

    // The nine option values as the controls hold them, enabled or not: what a run copies.
    kovrin::ConversionOptions ReadOptions() const;

    void btnGoClick();
    void btnFileClick();
    void chkTagHeaderClick();
    void chkTitleClick();
    void chkCharCodeClick();
    void chkCssClick();
    [[noreturn]] void btnQuitClick();
    void btnAboutClick();

    // Takes `path` as a choice in the open-file dialog: the source box filled, the save path
    // proposed, and the dialog's next opening at that file. A file named on the command line and
    // a file dropped onto the window come in here.
    void TakeSourceFile(const QString& path);

protected:
    // The whole window takes a dropped file: one file, not a folder, as the dialog would give.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The edit boxes would take a dropped file as text; the window takes it from them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitTabOrder();
    void KeepTabStopOnSelectedCharCode();
    void WidenToShowWholeText();
    void MatchEveryNameUnderAllFiles();
    QWidget* Widget(kovrin::form::Control control) const;

    void Refresh(kovrin::form::Control control) override;
    void Focus(kovrin::form::Control control) override;
    kovrin::Answer ShowBox(const kovrin::form::Box& box) override;
    std::optional<kovrin::form::FileChoice> ChooseFile(const std::optional<kovrin::form::FileChoice>& last) override;
    void ShowAbout() override;

    std::unique_ptr<Ui::TfrmKovrin> ui;
    QFileDialog* OpenDialogKovrin;  // a child of the window, so the window destroys it
    QString firstFolder;            // where the dialog opens before any choice
    std::unique_ptr<kovrin::qt::DialogService> dialogs;
    std::unique_ptr<kovrin::FileService> files;
    kovrin::text::SystemTextEncoder encoder;
    std::unique_ptr<kovrin::form::MainForm> form;
};

// The one main window, created at start-up.
extern TfrmKovrin* frmKovrin;
