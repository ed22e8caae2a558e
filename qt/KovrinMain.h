#pragma once

#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "form/MainForm.h"

class QDropEvent;
class QFileDialog;

namespace Ui {
class TfrmKovrin;
}

namespace kovrin::qt {

class DialogService;

// The main window: a view of the window model. Its controls show what the model holds; their
// clicks, ticks and texts go to the model.
class TfrmKovrin : public QWidget, private form::FormView {
    Q_OBJECT

public:
    // Builds the window with every option at its default, for runs with `services`; it shows
    // Qt's message boxes and open-file dialog.
    explicit TfrmKovrin(const form::Services& services);
    // The same window with its boxes and the dialog answered by `dialogs`.
    TfrmKovrin(const form::Services& services, std::unique_ptr<DialogService> dialogs);
    ~TfrmKovrin() override;

    TfrmKovrin(const TfrmKovrin&) = delete;
    TfrmKovrin& operator=(const TfrmKovrin&) = delete;

    // The nine option values as the controls hold them, enabled or not: what a run copies.
    ConversionOptions ReadOptions() const;

    void btnGoClick();
    void btnFileClick();
    void chkTagHeaderClick();
    void chkTitleClick();
    void chkCharCodeClick();
    void chkCssClick();
    // Ends the process at once through the start-up's exit, with the status the model asks for.
    void btnQuitClick();
    void btnAboutClick();

    // The program's arguments after its name, which may name a source file (form::MainForm).
    void TakeStartArguments(std::span<const std::filesystem::path> arguments);

protected:
    // The whole window takes a dropped file: one file, not a folder, as the dialog would give.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The edit boxes would take a dropped file as text; the window takes it from them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Answers a drag that passes over the window or is dropped; the model decides.
    bool AnswerDrag(QDropEvent* event, bool drop);
    void InitTabOrder();
    void KeepTabStopOnSelectedCharCode();
    void WidenToShowWholeText();
    void MatchEveryNameUnderAllFiles();
    QWidget* Widget(form::Control control) const;

    void Refresh(form::Control control) override;
    void Focus(form::Control control) override;
    Answer ShowBox(const form::Box& box) override;
    std::optional<form::FileChoice> ChooseFile(const std::optional<form::FileChoice>& last) override;
    void ShowAbout() override;

    std::unique_ptr<Ui::TfrmKovrin> ui;
    QFileDialog* OpenDialogKovrin;  // a child of the window, so the window destroys it
    QString firstFolder;            // where the dialog opens before any choice
    std::unique_ptr<DialogService> dialogs;
    std::function<void(int status)> exit;
    std::unique_ptr<form::MainForm> form;
};

}  // namespace kovrin::qt
