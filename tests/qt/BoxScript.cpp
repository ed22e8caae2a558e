/*
 * Watches the application's events for message boxes being shown, records what each one displays,
 * and queues the scripted answer to it. The reply is picked by how many boxes were recorded
 * before, so the script and the record advance together. The filter is installed for exactly the
 * lifetime of the object.
 */
#include "tests/qt/BoxScript.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <utility>

namespace kovrin::testing {

BoxScript::BoxScript(std::vector<Reply> replies) : replies_(std::move(replies)) {
    QApplication::instance()->installEventFilter(this);
}

BoxScript::~BoxScript() {
    QApplication::instance()->removeEventFilter(this);
}

bool BoxScript::eventFilter(QObject* watched, QEvent* event) {
    auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
    if (box == nullptr) return false;

    BoxSeen seen;
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    for (const QAbstractButton* button : box->buttons()) seen.buttonTexts << button->text();
    seen.defaultButton =
        box->defaultButton() != nullptr ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
    seen.modality = box->windowModality();
    seen.textFormat = box->textFormat();
    seen.flags = box->windowFlags();
    seen.width = box->width();
    seen.captionWidth = box->fontMetrics().horizontalAdvance(seen.caption);
    // Read before the push below, so the count is this box's index: with two replies, the third
    // box finds size 2 and gets Escape.
    const Reply reply = seen_.size() < replies_.size() ? replies_[seen_.size()] : Reply::Escape;
    seen_.push_back(seen);

    // The show event comes before the box's event loop runs; the answer must come from inside it.
    QMetaObject::invokeMethod(
        this,
        [target = QPointer<QMessageBox>(box), reply] {
            // The box may be destroyed before the queued call runs; the guarded pointer is then
            // null.
            if (target.isNull()) return;
            switch (reply) {
                case Reply::Return:
                    QTest::keyClick(target.data(), Qt::Key_Return);
                    break;
                case Reply::Escape:
                    QTest::keyClick(target.data(), Qt::Key_Escape);
                    break;
                case Reply::CloseBox:
                    target->close();
                    break;
            }
        },
        Qt::QueuedConnection);
    // The event is not consumed, so the box still handles its own show.
    return false;
}

}  // namespace kovrin::testing
