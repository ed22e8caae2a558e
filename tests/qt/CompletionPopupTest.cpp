// The open dialog's name completion on a real X server with a window manager (xvfb-run and
// openbox, as CMakeLists.txt runs it), typed into with real keys (xdotool): once a typed path is
// taken with Return, no completion popup outlives the dialog, and the next key reaches the main
// window.
//
// The dialog's file system model reads a folder in a thread of its own, and its completer offers
// the names it finds whenever the reading ends, also after Return has closed the dialog. Its
// popup then stays alone under the main window and takes every key of the application: the
// first Alt+F4 only hides it. Offscreen has no keyboard of its own to show this.
#include "qt/KovrinMain.h"
#include "tests/qt/TestServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/qt/TestMain.h"
#include "tests/qt/WhenModal.h"

namespace {

using kovrin::testing::WhenModal;

// Types `text` (if any) on the X server's keyboard, a key every 20 ms as a quick typist would,
// then presses `key` (if any); started and left running, so the application takes the keys as
// they come.
void Type(QProcess& xdotool, const QString& text, const QString& key) {
    xdotool.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                         QStringLiteral("{ [ -z \"$1\" ] || xdotool type --delay 20 \"$1\"; "
                                                        "} && { [ -z \"$2\" ] || xdotool key \"$2\"; }"),
                                         QStringLiteral("sh"), text, key});
}

// True once `dialog` takes keys from the keyboard into its name box.
bool ReadyForKeys(QFileDialog* dialog) {
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return QTest::qWaitForWindowActive(dialog) && nameBox != nullptr &&
           QTest::qWaitFor([nameBox] { return nameBox->hasFocus(); });
}

// True once `process` has ended well.
bool Ended(QProcess& process) {
    if (process.state() != QProcess::NotRunning) process.waitForFinished();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The completion popups of `dialog` that are on screen.
int VisiblePopups(const QFileDialog& dialog) {
    int visible = 0;
    for (const QCompleter* completer : dialog.findChildren<QCompleter*>())
        visible += completer->popup() != nullptr && completer->popup()->isVisible() ? 1 : 0;
    return visible;
}

}  // namespace

class CompletionPopupTest : public QObject {
    Q_OBJECT

private slots:
    void typedPathAndReturnLeaveNoPopupBehind();
};

void CompletionPopupTest::typedPathAndReturnLeaveNoPopupBehind() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs an X server with a window manager, where keys come from the keyboard");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A folder the dialog has never read, holding names the typed path begins like.
    const QString folder = root.path() + QStringLiteral("/drafts");
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name :
         {QStringLiteral("one.txt"), QStringLiteral("one.old"), QStringLiteral("two.txt")}) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString chosen = folder + QStringLiteral("/one.txt");

    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* txtFile = window.findChild<QLineEdit*>(QStringLiteral("txtFile"));
    auto* btnFile = window.findChild<QPushButton*>(QStringLiteral("btnFile"));
    auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("OpenDialogKovrin"));
    QVERIFY(txtFile != nullptr && btnFile != nullptr && dialog != nullptr);
    auto* names = dialog->findChild<QFileSystemModel*>();
    QVERIFY(names != nullptr);
    QSignalSpy folderRead(names, &QFileSystemModel::directoryLoaded);

    // The user types the path into the name box and presses Return.
    QProcess typing;
    WhenModal<QFileDialog>([&](QFileDialog* shown) {
        if (!ReadyForKeys(shown)) return shown->reject();
        Type(typing, chosen, QStringLiteral("Return"));
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);
    QVERIFY(Ended(typing));
    QCOMPARE(txtFile->text(), chosen);

    // Once the folder has been read, the completer has had its say: it hears of that from the
    // same signal, before this test does.
    QTRY_VERIFY(folderRead.contains(QVariantList{folder}));
    QCOMPARE(VisiblePopups(*dialog), 0);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);

    // The next key reaches the main window: Tab moves on from the browse button.
    QTRY_COMPARE(window.focusWidget(), btnFile);
    QProcess tab;
    Type(tab, QString(), QStringLiteral("Tab"));
    QVERIFY(Ended(tab));
    QTRY_VERIFY(window.focusWidget() != btnFile);

    // The next opening still completes what is typed into the name box.
    bool offered = false;
    QProcess typingAgain;
    WhenModal<QFileDialog>([&](QFileDialog* shown) {
        if (ReadyForKeys(shown)) {
            Type(typingAgain, folder + QStringLiteral("/tw"), QString());
            offered = QTest::qWaitFor([&] { return VisiblePopups(*shown) == 1; });
        }
        shown->reject();
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);
    QVERIFY(Ended(typingAgain));
    QVERIFY(offered);
    QCOMPARE(VisiblePopups(*dialog), 0);
}

KOVRIN_UI_TEST_MAIN(CompletionPopupTest)
#include "CompletionPopupTest.moc"
