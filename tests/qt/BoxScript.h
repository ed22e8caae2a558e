#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace kovrin::testing {

// How the user ends a message box.
enum class Reply { Return, Escape, CloseBox };

// What a message box showed when it appeared.
struct BoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts;  // in the order of the box's buttons
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::TextFormat textFormat = Qt::AutoText;
    Qt::WindowFlags flags;
    int width = 0;
    int captionWidth = 0;  // the caption's advance in the box's font
};

// Answers the message boxes the application shows, in order, as a user would, and records what
// each one showed. It acts on the box's own show event from inside the box's event loop, so no
// timer is involved. A box beyond the script is recorded too and ended with Escape.
class BoxScript : public QObject {
public:
    explicit BoxScript(std::vector<Reply> replies = {});
    ~BoxScript() override;

    BoxScript(const BoxScript&) = delete;
    BoxScript& operator=(const BoxScript&) = delete;

    const std::vector<BoxSeen>& Seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<Reply> replies_;
    std::vector<BoxSeen> seen_;
};

}  // namespace kovrin::testing
