#pragma once

#include <QWidget>

#include <memory>

#include "engine/ConversionRun.h"

class QFileDialog;

namespace Ui {
class TfrmKovrin;
}

namespace kovrin::qt {
class DialogService;
}

// The main window: the source and save paths, the markup options and the four buttons. Every
// option lives only in its control until the run button copies it into a conversion run.
class TfrmKovrin : public QWidget {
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

private:
    void InitTabOrder();
    void KeepTabStopOnSelectedCharCode();
    void WidenToShowWholeText();
    void MatchEveryNameUnderAllFiles();

    std::unique_ptr<Ui::TfrmKovrin> ui;
    QFileDialog* OpenDialogKovrin;  // a child of the window, so the window destroys it
    std::unique_ptr<kovrin::qt::DialogService> dialogs;
};

// The one main window, created at start-up.
extern TfrmKovrin* frmKovrin;
