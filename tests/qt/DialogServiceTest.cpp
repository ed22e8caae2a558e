/*
 * Checks what the message box service shows and answers, and the text conversions around it, each
 * as a table of rows. The box test opens a real QMessageBox and lets a BoxScript end it, then
 * compares the returned answer and the recorded look of the box. The other tests open no box: they
 * build a message's text, convert typed paths to native bytes and back, and encode titles for code
 * page 932.
 */
#include "qt/DialogService.h"

#include <QtTest>

#include <string>

#include "messages/Messages.h"
#include "platform/TextEncoding.h"
#include "platform/Unicode.h"
#include "qt/TextBytes.h"
#include "tests/qt/BoxScript.h"
#include "tests/qt/TestMain.h"

using kovrin::Answer;
using kovrin::Buttons;
using kovrin::MessageKind;
using kovrin::testing::BoxScript;
using kovrin::testing::Reply;

// The data tables carry their values in QVariant, which needs these types known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(Buttons)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(MessageKind)

class DialogServiceTest : public QObject {
    Q_OBJECT

private slots:
    void messageBox_data();
    void messageBox();
    void messageText_data();
    void messageText();
    void pathsKeepTheirBytes_data();
    void pathsKeepTheirBytes();
    void titleBytesInCodePage932_data();
    void titleBytesInCodePage932();
};

void DialogServiceTest::messageBox_data() {
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QMessageBox::StandardButtons>("shown");

    // Held as flag sets because a row's value must have exactly the column's type; a bare
    // QMessageBox::Ok is the enum, not StandardButtons.
    const QMessageBox::StandardButtons ok = QMessageBox::Ok;
    const QMessageBox::StandardButtons okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    QTest::newRow("OK alone, Enter") << Buttons::Ok << Reply::Return << Answer::Ok << ok;
    // With no Cancel button there is nothing else to report, so Enter, Esc and the close box must
    // all give Ok.
    QTest::newRow("OK alone, Esc ends it too") << Buttons::Ok << Reply::Escape << Answer::Ok << ok;
    QTest::newRow("OK alone, close box") << Buttons::Ok << Reply::CloseBox << Answer::Ok << ok;
    QTest::newRow("OK and Cancel, Enter presses the default OK")
        << Buttons::OkCancel << Reply::Return << Answer::Ok << okCancel;
    QTest::newRow("OK and Cancel, Esc is Cancel")
        << Buttons::OkCancel << Reply::Escape << Answer::Cancel << okCancel;
    QTest::newRow("OK and Cancel, the close box is Cancel")
        << Buttons::OkCancel << Reply::CloseBox << Answer::Cancel << okCancel;
}

void DialogServiceTest::messageBox() {
    QFETCH(Buttons, buttons);
    QFETCH(Reply, reply);
    QFETCH(Answer, answer);
    QFETCH(QMessageBox::StandardButtons, shown);

    QWidget owner;
    owner.show();
    kovrin::qt::QtDialogService dialogs(&owner);
    // Must exist before ShowBox, which gives its answer only after the script has ended the box.
    BoxScript script({reply});
    QCOMPARE(dialogs.ShowBox({"本文", "KOVRIN - ファイル読み取りエラー", buttons}), answer);

    // A box beyond the script is recorded too, so this also rules out a second one.
    QCOMPARE(script.Seen().size(), std::size_t{1});
    const kovrin::testing::BoxSeen& box = script.Seen().front();
    QCOMPARE(box.caption, QStringLiteral("KOVRIN - ファイル読み取りエラー"));
    QCOMPARE(box.text, QStringLiteral("本文"));
    QCOMPARE(box.buttons, shown);
    QCOMPARE(box.defaultButton, QMessageBox::Ok);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    // Only a close box in the title bar, and room for the whole caption beside it.
    QVERIFY(box.flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!box.flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!box.flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY2(box.width >= box.captionWidth + 64,
             qPrintable(QStringLiteral("%1 %2").arg(box.width).arg(box.captionWidth)));
}

void DialogServiceTest::messageText_data() {
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");

    QTest::newRow("a fixed sentence") << MessageKind::Succeeded << QStringLiteral("/d/memo.html")
                                      << QStringLiteral("タグの追加が正常終了しました。");
    QTest::newRow("a path in front of the missing-source sentence")
        << MessageKind::SourceMissing << QStringLiteral("/d/memo.txt")
        << QStringLiteral("/d/memo.txt\n\nこのファイルはありません。処理を中止します。");
    QTest::newRow("a Japanese path in front of the overwrite question")
        << MessageKind::Overwrite << QStringLiteral("/d/日本語.html")
        << QStringLiteral("/d/日本語.html\n\nこのファイルは存在します。上書きしてもよいですか？");
    // The path goes in whole: its own empty line is neither cut nor taken for the one that sets
    // off the sentence.
    QTest::newRow("a path that itself holds an empty line")
        << MessageKind::SourceMissing << QStringLiteral("/d/a\n\nb.txt")
        << QStringLiteral("/d/a\n\nb.txt\n\nこのファイルはありません。処理を中止します。");
    // The two line breaks stay even with nothing in front of them.
    QTest::newRow("the sentence alone, for an empty path")
        << MessageKind::SourceMissing << QString()
        << QStringLiteral("\n\nこのファイルはありません。処理を中止します。");
    QTest::newRow("the file error names no path") << MessageKind::FileError << QStringLiteral("/d/memo.txt")
                                                  << QStringLiteral("ファイル操作時にエラーが発生しました。");
}

void DialogServiceTest::messageText() {
    QFETCH(MessageKind, kind);
    QFETCH(QString, path);
    QFETCH(QString, text);
    // The path is dereferenced without a check, so each row has to hold one that converts. The
    // button set is the same throughout, as only the text is compared.
    const kovrin::Message message{kind, *kovrin::text::PathFromUtf16OrRefuse(kovrin::qt::ModelText(path)),
                                  Buttons::Ok};
    QCOMPARE(kovrin::qt::WidgetText(std::string_view(kovrin::messages::BoxText(message))), text);
}

void DialogServiceTest::pathsKeepTheirBytes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("blanks at both ends kept") << QStringLiteral(" /d/a b.txt ") << QByteArray(" /d/a b.txt ");
    QTest::newRow("a relative path stays relative")
        << QStringLiteral("a/../b.txt") << QByteArray("a/../b.txt");
    // Each Japanese character takes three bytes here, the half-width ones as well: 日 is E6 97 A5
    // and ﾃ is EF BE 83.
    QTest::newRow("Japanese in the system's UTF-8")
        << QStringLiteral("/d/日本語ﾃｷｽﾄ.txt")
        << QByteArray(
               "/d/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xEF\xBE\x83\xEF\xBD\xB7\xEF\xBD\xBD\xEF\xBE\x84.txt");
    QTest::newRow("a backslash is a character of the name")
        << QStringLiteral("a\\b.txt") << QByteArray("a\\b.txt");
    QTest::newRow("empty") << QString() << QByteArray();
}

void DialogServiceTest::pathsKeepTheirBytes() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    const std::filesystem::path path = *kovrin::text::PathFromUtf16OrRefuse(kovrin::qt::ModelText(typed));
    // Compares the native bytes first, then the way back to text, so a loss in either direction
    // shows up.
    QCOMPARE(QByteArray::fromStdString(path.native()), bytes);
    QCOMPARE(kovrin::qt::WidgetText(std::u16string_view(kovrin::text::Utf16FromPathOrReplace(path))), typed);
}

void DialogServiceTest::titleBytesInCodePage932_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");

    // Two bytes for each character, so seven characters give 14 bytes.
    QTest::newRow("kanji and katakana")
        << QStringLiteral("日本語テキスト")
        << QByteArray("\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67");
    // One byte for each character; the voiced mark ﾞ stays a separate DE and isn't merged with the
    // ｶ before it.
    QTest::newRow("half-width katakana")
        << QStringLiteral("ﾃｷｽﾄｶﾞ") << QByteArray("\xC3\xB7\xBD\xC4\xB6\xDE");
    QTest::newRow("a backslash stays 5C, not a yen sign") << QStringLiteral("a\\b") << QByteArray("a\\b");
    // Both depend on code page 932 itself: it has the full-width tilde at 81 60, where JIS tables
    // have the wave dash, and adds ① at 87 40.
    QTest::newRow("full-width tilde and NEC circled one")
        << QStringLiteral("～①") << QByteArray("\x81\x60\x87\x40");
    // The emoji is a surrogate pair in UTF-16 but must give one reference, with its full code
    // point in hexadecimal.
    QTest::newRow("an emoji becomes a character reference")
        << QStringLiteral("a😀b") << QByteArray("a&#x1F600;b");
    // The encoder is not an HTML escaper: markup typed into a title reaches the page as markup.
    QTest::newRow("ASCII markup passes unchanged") << QStringLiteral("<b>&amp;") << QByteArray("<b>&amp;");
    QTest::newRow("empty") << QString() << QByteArray();
}

void DialogServiceTest::titleBytesInCodePage932() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    // Two steps, as the encoder takes UTF-8: the typed UTF-16 first becomes UTF-8, then code page
    // 932.
    const std::string utf8 = kovrin::text::Utf8FromUtf16OrReplace(kovrin::qt::ModelText(typed));
    QCOMPARE(
        QByteArray::fromStdString(kovrin::text::SystemTextEncoder().Encode(utf8, kovrin::Encoding::ShiftJis)),
        bytes);
}

KOVRIN_UI_TEST_MAIN(DialogServiceTest)
#include "DialogServiceTest.moc"
