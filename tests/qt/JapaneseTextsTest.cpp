// Qt's own words in the program's dialogs are Japanese, as the window's are, whatever the
// language of the user's session: this suite runs in an English one.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

#include "qt/Application.h"
#include "qt/DialogService.h"
#include "qt/KovrinMain.h"
#include "tests/qt/BoxScript.h"
#include "tests/qt/TestMain.h"
#include "tests/qt/TestServices.h"
#include "tests/qt/WhenModal.h"

using kovrin::testing::BoxScript;
using kovrin::testing::Reply;
using kovrin::testing::WhenModal;

// Lets the enum travel as a QVariant, which the data table needs for its "buttons" column and
// QFETCH for reading it back.
Q_DECLARE_METATYPE(kovrin::Buttons)

class JapaneseTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void openDialog();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void errorBoxButton();
};

void JapaneseTextsTest::initTestCase() {
    // QtTest calls initTestCase before the other slots and skips them when it fails. In a Japanese
    // session the later comparisons could pass without showing that the program chose the language
    // itself.
    QCOMPARE(QLocale::system().language(), QLocale::English);
}

void JapaneseTextsTest::openDialog() {
    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString title, open, cancel, lookIn, fileName, fileType;
    bool ownDialog = false;
    QFileDialog::ViewMode view = QFileDialog::Detail;
    // The handler is set up before the click below, since the click opens a modal dialog and does
    // not return until that is closed. It only stores what it sees: a failed QCOMPARE in here
    // would leave the lambda, not the test, and would skip the reject().
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // A desktop's own dialog would speak the session's language, and the details an English
        // "Folder" and the session's dates.
        ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        view = dialog->viewMode();
        const auto text = [dialog](const char* label) {
            const auto* found = dialog->findChild<QLabel*>(QString::fromUtf8(label));
            return found != nullptr ? found->text() : QStringLiteral("<none>");
        };
        title = dialog->windowTitle();
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            open = buttons->button(QDialogButtonBox::Open)->text();
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        }
        lookIn = text("lookInLabel");
        fileName = text("fileNameLabel");
        fileType = text("fileTypeLabel");
        dialog->reject();
    });
    // The button's click opens the file dialog; the checks below run once the handler has rejected
    // it.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnFile")), Qt::LeftButton);

    QVERIFY(ownDialog);
    QCOMPARE(view, QFileDialog::List);
    QCOMPARE(title, QStringLiteral("開く"));
    QCOMPARE(open, QStringLiteral("開く(&O)"));
    QCOMPARE(cancel, QStringLiteral("キャンセル"));
    QCOMPARE(lookIn, QStringLiteral("アドレス:"));
    QCOMPARE(fileName, QStringLiteral("ファイル名(&N):"));
    QCOMPARE(fileType, QStringLiteral("ファイルの種類:"));
}

void JapaneseTextsTest::messageBoxButtons_data() {
    QTest::addColumn<kovrin::Buttons>("buttons");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("OK alone") << kovrin::Buttons::Ok << QStringList{QStringLiteral("OK")};
    QTest::newRow("OK and Cancel") << kovrin::Buttons::OkCancel
                                   << QStringList{QStringLiteral("OK"), QStringLiteral("キャンセル")};
}

void JapaneseTextsTest::messageBoxButtons() {
    QFETCH(kovrin::Buttons, buttons);
    QFETCH(QStringList, texts);
    QWidget owner;
    owner.show();
    kovrin::qt::QtDialogService dialogs(&owner);
    // The script has to exist before ShowBox opens its box. Escape is a reply both rows can take,
    // whether or not the box has a Cancel button.
    BoxScript script({Reply::Escape});
    const std::string text = "/d/日本語.html\n\nこのファイルは存在します。上書きしてもよいですか？";
    dialogs.ShowBox({text, "KOVRIN - 保存ファイル", buttons});

    QCOMPARE(script.Seen().size(), std::size_t{1});
    // Compares the texts in order as well as in wording, so OK must come before キャンセル.
    QCOMPARE(script.Seen()[0].buttonTexts, texts);
    // The program's own caption and text stay exactly as they are.
    QCOMPARE(script.Seen()[0].caption, QStringLiteral("KOVRIN - 保存ファイル"));
    QCOMPARE(script.Seen()[0].text, QString::fromStdString(text));
}

void JapaneseTextsTest::errorBoxButton() {
    // No owner window is made here: the error box has to show its caption and button text without
    // one.
    BoxScript script({Reply::Return});
    kovrin::qt::ShowErrorBox(QStringLiteral("予期しないエラーが発生しました。"));
    QCOMPARE(script.Seen().size(), std::size_t{1});
    QCOMPARE(script.Seen()[0].caption, QStringLiteral("KOVRIN"));
    QCOMPARE(script.Seen()[0].buttonTexts, QStringList{QStringLiteral("OK")});
}

KOVRIN_UI_TEST_MAIN(JapaneseTextsTest)
#include "JapaneseTextsTest.moc"
