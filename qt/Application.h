#pragma once

#include <QApplication>

namespace kovrin::qt {

// The application object: the title "KOVRIN", the Japanese window font, Qt's own texts in
// Japanese and the program's icon, and the one place where an exception that escapes an event
// handler is caught and shown.
class KovrinApplication : public QApplication {
    Q_OBJECT

public:
    KovrinApplication(int& argc, char** argv);

    // Qt does not let an exception cross its event loop; every event passes here, so an
    // exception from any handler is shown in the error box and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The platform's error box: `message`, the application title as caption, an error icon, OK.
void ShowErrorBox(const QString& message);

}  // namespace kovrin::qt
