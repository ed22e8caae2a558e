// A child program for the start-up tests: it starts the program's real start-up routine and
// then ends it the way its first argument names ("quit", "close", "throw" or "report"), printing
// what it sees. The arguments after that one are the program's command line.
//
//   kovrin_startup_probe WAY [ARGUMENT...]
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "qt/KovrinMain.h"
#include "qt/Startup.h"

namespace {

// Prints the window's show and close events, so the parent knows which of them happened.
class EventWitness : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) std::printf("window shown\n");
        if (event->type() == QEvent::Close) std::printf("window close event\n");
        return false;
    }
};

void DescribeAndAnswerBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
        // The box's loop has not shown it yet; look again on the next pass.
        QTimer::singleShot(0, DescribeAndAnswerBox);
        return;
    }
    std::printf("box caption [%s] text [%s] icon %d buttons %d\n", qPrintable(box->windowTitle()),
                qPrintable(box->text()), static_cast<int>(box->icon()),
                static_cast<int>(box->standardButtons()));
    QTest::keyClick(box, Qt::Key_Return);
}

// What of the window a command line could change: the two path boxes and what Qt's own options
// would set (the caption, the layout direction, a style sheet).
void ReportWindow(const kovrin::qt::TfrmKovrin& window) {
    const auto text = [&window](const char* name) {
        return window.findChild<QLineEdit*>(QString::fromUtf8(name))->text();
    };
    std::printf("file [%s] save [%s]\n", qPrintable(text("txtFile")), qPrintable(text("txtSave")));
    // The system window's title and place: Qt's options set those, not the widget's.
    const QWindow* shown = window.windowHandle();
    std::printf("caption [%s] place %d,%d direction %d style sheet [%s]\n", qPrintable(shown->title()),
                shown->framePosition().x(), shown->framePosition().y(),
                static_cast<int>(QApplication::layoutDirection()), qPrintable(qApp->styleSheet()));
}

}  // namespace

int main(int argc, char** argv) {
    const char* way = argc > 1 ? argv[1] : "";
    std::atexit([] { std::printf("exit handlers ran\n"); });
    // Left in the buffer of the pipe to the parent: only a normal exit writes it out.
    std::printf("buffered before start-up\n");

    // The program's name, then its command line.
    std::vector<char*> program{argv[0]};
    for (int i = 2; i < argc; ++i) program.push_back(argv[i]);
    const int programArgc = static_cast<int>(program.size());
    program.push_back(nullptr);

    EventWitness witness;
    const int result =
        kovrin::qt::Start(programArgc, program.data(), [way, &witness](kovrin::qt::TfrmKovrin& window) {
            window.installEventFilter(&witness);
            if (std::strcmp(way, "quit") == 0) {
                QTimer::singleShot(0, [&window] {
                    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnQuit")),
                                      Qt::LeftButton);
                });
            } else if (std::strcmp(way, "close") == 0) {
                QTimer::singleShot(0, [&window] { window.close(); });
            } else if (std::strcmp(way, "report") == 0) {
                QTimer::singleShot(0, [&window] {
                    ReportWindow(window);
                    window.close();
                });
            } else if (std::strcmp(way, "throw") == 0) {
                QTimer::singleShot(0, DescribeAndAnswerBox);
                throw std::runtime_error("起動に失敗しました");
            }
        });
    std::printf("start-up returned %d\n", result);
    return 3;  // tells a return from the routine apart from the quit button's exit
}
