#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <type_traits>
#include <utility>

namespace kovrin::testing {

// Runs `action` on the application's modal window of kind T as soon as one is shown. A modal
// exec() blocks the test function, so the action is what answers or closes it.
template <typename T = QWidget>
void WhenModal(std::type_identity_t<std::function<void(T*)>> action, int triesLeft = 1000) {
    QTimer::singleShot(0, [action = std::move(action), triesLeft]() mutable {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            action(modal);
            return;
        }
        if (triesLeft > 0) WhenModal<T>(std::move(action), triesLeft - 1);
    });
}

// Where a key pressed in `window` goes: its focus widget, or the window itself.
inline QWidget* KeyTarget(QWidget* window) {
    return window->focusWidget() != nullptr ? window->focusWidget() : window;
}

}  // namespace kovrin::testing
