/*
 * Shows a real main window and turns short text steps into the mouse, key and input method events
 * a user would cause. The constructor waits for the window to become active, because focus and key
 * steps depend on it. Do() then works through its steps in order and stops at the first one it
 * can't carry out.
 */
#include "tests/qt/WindowDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

#include "qt/DialogService.h"
#include "tests/qt/TestServices.h"

namespace kovrin::testing {

WindowDriver::WindowDriver() : WindowDriver(nullptr) {}

WindowDriver::WindowDriver(std::unique_ptr<kovrin::qt::DialogService> dialogs)
    : window_(std::make_unique<kovrin::qt::TfrmKovrin>(WindowServices(), std::move(dialogs))) {
    window_->show();
    window_->activateWindow();
    // Only a warning: the test goes on, and a later check shows whether it mattered.
    if (!QTest::qWaitForWindowActive(window_.get())) qWarning("the main window did not become active");
}

void WindowDriver::Do(const QStringList& steps) {
    for (const QString& step : steps) {
        // The first colon ends the verb and the first "=" after it ends the name, so
        // "type:txtTitle=Notes" gives type, txtTitle and Notes. Later colons or equals signs stay
        // in the value, as paths may contain them.
        const qsizetype colon = step.indexOf(QLatin1Char(':'));
        const QString verb = step.left(colon);
        QString name = step.mid(colon + 1);
        QString value;
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        }
        QWidget* control = Get(name);
        if (control == nullptr) QFAIL(qPrintable(QStringLiteral("no control named ") + name));

        if (verb == QStringLiteral("click")) {
            // On the box or the circle itself, wherever the text ends.
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
        } else if (verb == QStringLiteral("space")) {
            control->setFocus(Qt::TabFocusReason);
            QTest::keyClick(control, Qt::Key_Space);
        } else if (verb == QStringLiteral("right")) {
            QTest::keyClick(control, Qt::Key_Right);
        } else if (verb == QStringLiteral("set")) {
            // Sets the state directly instead of toggling it; any value but "1" unticks.
            qobject_cast<QAbstractButton*>(control)->setChecked(value == QStringLiteral("1"));
        } else if (verb == QStringLiteral("paste")) {
            auto* edit = qobject_cast<QLineEdit*>(control);
            edit->setFocus(Qt::OtherFocusReason);
            QGuiApplication::clipboard()->setText(value);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (verb == QStringLiteral("type")) {
            auto* edit = qobject_cast<QLineEdit*>(control);
            edit->setFocus(Qt::OtherFocusReason);
            // Moves to the end without selecting, so the text is added to what the box already
            // holds.
            edit->end(false);
            // ASCII key by key; anything else committed as an input method delivers Japanese.
            QString pending;
            // Sends the collected characters as one commit, then empties the buffer so that
            // nothing is sent twice.
            const auto commit = [&pending, edit] {
                if (pending.isEmpty()) return;
                QInputMethodEvent composed;
                composed.setCommitString(pending);
                QApplication::sendEvent(edit, &composed);
                pending.clear();
            };
            for (const QChar c : value) {
                if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
                    // Flushing before each ASCII key keeps the order. For "a😀b" the key a goes
                    // first, both halves of the emoji collect in pending and are sent together,
                    // then b follows.
                    commit();
                    QTest::keyClick(edit, c.toLatin1());
                } else {
                    pending += c;
                }
            }
            // Text that ends in Japanese is still pending when the loop is over.
            commit();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

QString WindowDriver::FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("<none>");
}

void WindowDriver::Reactivate() {
    if (QApplication::activeWindow() != window_.get()) window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_.get())) qWarning("the main window did not become active again");
}

}  // namespace kovrin::testing
