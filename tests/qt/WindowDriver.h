#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "qt/KovrinMain.h"

namespace kovrin::qt {
class DialogService;
}

namespace kovrin::testing {

// A main window on the screen, active, and ways to reach and work its controls by object name.
class WindowDriver {
public:
    WindowDriver();
    explicit WindowDriver(std::unique_ptr<kovrin::qt::DialogService> dialogs);

    kovrin::qt::TfrmKovrin& Window() { return *window_; }

    template <typename T = QWidget>
    T* Get(const QString& name) const {
        return window_->findChild<T*>(name);
    }

    // Performs steps written as "click:<name>" (left mouse button on it), "space:<name>" (the
    // focus moved to it and the space bar pressed), "set:<name>=0|1" (the tick or selection
    // set by the program), "right:<name>" (the right arrow key pressed in it) and
    // "type:<name>=<text>" (text typed at the end of an edit box) and "paste:<name>=<text>"
    // (text pasted into an edit box with Ctrl+V).
    void Do(const QStringList& steps);

    // The object name of the widget with the keyboard focus, or "<none>".
    static QString FocusName();

    // Activates the window again: on the offscreen platform nobody does after a modal box.
    void Reactivate();

private:
    std::unique_ptr<kovrin::qt::TfrmKovrin> window_;
};

}  // namespace kovrin::testing
