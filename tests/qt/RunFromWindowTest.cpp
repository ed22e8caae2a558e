/*
 * Each data row builds a RunCase and run() plays it: it writes the starting files into a temporary
 * folder, types and ticks through WindowDriver, presses btnGo and compares the boxes, the files
 * and the focus with the row. BoxScript has to exist before the click, because the boxes are
 * answered while the click is still being handled. Expected bytes are spelled out down to line
 * ends, so a change in output shows up as a failed row. Two further tests cover what one row
 * cannot express: two runs in the same window, and a failure while the typed paths are read.
 */
#include "qt/KovrinMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <vector>

#include "tests/qt/BoxScript.h"
#include "tests/qt/FailingAllocation.h"
#include "tests/qt/TestMain.h"
#include "tests/qt/WindowDriver.h"
#include "tests/support/WorkedExample.h"

using kovrin::testing::BoxScript;
using kovrin::testing::BoxSeen;
using kovrin::testing::Reply;
using kovrin::testing::WindowDriver;

namespace {

// A message box as the run should show it; "{dir}" in the text stands for the test's folder.
struct Box {
    // UTF-8 text, decoded only when run() compares it.
    const char* caption;
    QString text;
    // The exact set of buttons: a box with one more or one less fails the comparison.
    QMessageBox::StandardButtons buttons;
};

// The box that ends a successful run; the rows that expect it also expect the focus on btnQuit.
const Box kSucceeded{"KOVRIN - 正常終了", QStringLiteral("タグの追加が正常終了しました。"), QMessageBox::Ok};

// The file error, with the line that names the file at fault and the cause.
Box FileError(const char* failure) {
    return {"KOVRIN - ファイルエラー",
            QStringLiteral("ファイル操作時にエラーが発生しました。\n") + QString::fromUtf8(failure),
            QMessageBox::Ok};
}
// The path comes first and is expected exactly as typed, blanks and markup included.
Box SourceMissing(const char* path) {
    return {"KOVRIN - ファイル読み取りエラー",
            QString::fromUtf8(path) + QStringLiteral("\n\nこのファイルはありません。処理を中止します。"),
            QMessageBox::Ok};
}
Box SourceIsAFolder(const char* path) {
    return {"KOVRIN - ファイル読み取りエラー",
            QString::fromUtf8(path) +
                QStringLiteral("\n\nこれはファイルではなくフォルダーです。処理を中止します。"),
            QMessageBox::Ok};
}
// The only expected box with two buttons. Its default is still OK, which run() checks for every
// box, so Return replaces the file while Escape and the close box keep it.
Box Overwrite(const char* path) {
    return {
        "KOVRIN - 保存ファイル",
        QString::fromUtf8(path) + QStringLiteral("\n\nこのファイルは存在します。上書きしてもよいですか？"),
        QMessageBox::Ok | QMessageBox::Cancel};
}

// One run from the window: the files before it, what is typed and ticked, how the boxes are
// answered, and what the run must show and leave behind.
struct RunCase {
    // An empty string means nothing is typed, so the box stays as the window opened it.
    QString source;                         // typed into txtFile; "{dir}/" is the test's folder
    // An empty optional and an empty array differ: {} creates no file, while Bytes("") creates a
    // file of zero bytes.
    std::optional<QByteArray> sourceBytes;  // nothing: no file there
    QString save;                           // typed into txtSave
    std::optional<QByteArray> oldSave;      // a file already at the save path
    // Steps in the form WindowDriver::Do reads. A click toggles, so "click:chkTagBr" unticks an
    // option that starts ticked.
    QStringList steps;                      // options set in the window before the run
    // One reply for each box, in the order the boxes appear.
    std::vector<Reply> replies;
    std::vector<Box> boxes;
    // Not looked at when the save path is empty or equals the source; there the source check has
    // to do.
    std::optional<QByteArray> saveAfter;  // nothing: no file at the save path afterwards
    // True in the rows that end in success, false wherever the run stops early or fails.
    bool focusOnQuit = false;
};

// The head and tail a page gets with default options, shared by the rows that don't spell them
// out. The head declares the encoding and has no title or style sheet.
const QByteArray kHeadDefaults = QByteArray::fromStdString(kovrin::testing::kDefaultHead);
const QByteArray kTail = QByteArray::fromStdString(kovrin::testing::kTail);

// Takes the text up to its first zero byte, so it suits only contents without embedded zeros.
QByteArray Bytes(const char* text) {
    return QByteArray(text);
}

const QStringList kNoSteps;

}  // namespace

// QFETCH and addColumn pass a RunCase through Qt's type system, which needs this declaration. The
// macro must stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(RunCase)

class RunFromWindowTest : public QObject {
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void secondRunAsksBeforeReplacing();
    void failureWhileReadingTheBoxesEndsOnTheFileError();
};

// The paths and texts still hold "{dir}" here, since each row's folder is created only in run().
void RunFromWindowTest::run_data() {
    QTest::addColumn<RunCase>("c");
    // Eight bytes: "ab", two line ends of two bytes each, "cd". The blank line between the texts
    // is what splits them into two paragraphs in the next row.
    const QByteArray twoParagraphs = QByteArray("ab\r\n\r\ncd", 8);
    // One row a case, its fields in the order of RunCase.
    // clang-format off
    QTest::newRow("title, shift_jis and paragraphs without line breaks, written piece by piece")
        << RunCase{QStringLiteral("{dir}/notes.txt"), twoParagraphs, QStringLiteral("{dir}/notes.html"), {},
                   {QStringLiteral("type:txtTitle=Notes"), QStringLiteral("click:rbShiftJis"),
                    QStringLiteral("click:chkCss"), QStringLiteral("click:chkTagBr")},
                   {Reply::Return}, {kSucceeded},
                   Bytes("<html>\r\n<head>\r\n<title>Notes</title>\r\n"
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">\r\n"
                         "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
                         "<p>\r\nab\r\n</p>\r\n<p>\r\ncd</p>\r\n</body>\r\n</html>"),
                   true};
    // With kNoSteps this row pins the options the window opens with: paragraphs and br are on, and
    // the empty title and style sheet boxes add no lines to the head.
    QTest::newRow("defaults with an empty title and href: the encoding only, and br at line breaks")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("one\r\ntwo"), QStringLiteral("{dir}/a.html"), {}, kNoSteps,
                   {Reply::Return}, {kSucceeded},
                   kHeadDefaults + "<p>\r\none<br>\r\ntwo</p>\r\n" + kTail, true};
    // The text is a single "x" with chkTagP unticked, so it stands bare between the body tag and
    // the tail, without a line end of its own.
    QTest::newRow("style sheet and euc-jp")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("x"), QStringLiteral("{dir}/a.html"), {},
                   {QStringLiteral("type:txtCss=../s.css"), QStringLiteral("click:rbEucJp"), QStringLiteral("click:chkTagP")},
                   {Reply::Return}, {kSucceeded},
                   Bytes("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">\r\n"
                         "<link rel=\"STYLESHEET\" href=\"../s.css\" type=\"text/css\">\r\n"
                         "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\nx")
                       + kTail,
                   true};
    // Both texts are typed before the header is unticked, while their boxes can still take input.
    // The body is still tagged, so only the head and the tail disappear.
    QTest::newRow("header unticked: ticked but disabled title, encoding and style sheet write nothing")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("one\r\ntwo"), QStringLiteral("{dir}/a.html"), {},
                   {QStringLiteral("type:txtTitle=Notes"), QStringLiteral("type:txtCss=s.css"),
                    QStringLiteral("click:chkTagHeader")},
                   {Reply::Return}, {kSucceeded}, Bytes("<p>\r\none<br>\r\ntwo</p>\r\n"), true};
    // The source exists but is empty, so the page is just the head followed directly by the tail,
    // with no p element.
    QTest::newRow("title unticked: its disabled text is not written")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes(""), QStringLiteral("{dir}/a.html"), {},
                   {QStringLiteral("type:txtTitle=Notes"), QStringLiteral("click:chkTitle")},
                   {Reply::Return}, {kSucceeded}, kHeadDefaults + kTail, true};
    // Each character takes two bytes, 日 being 93 FA and the closing ～ being 81 60. Unticking
    // chkCharCode removes the meta line, and the title then falls back to code page 932.
    QTest::newRow("a Japanese title reaches the file as code page 932 bytes")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes(""), QStringLiteral("{dir}/a.html"), {},
                   {QStringLiteral("type:txtTitle=日本語テキスト～"), QStringLiteral("click:chkCharCode")},
                   {Reply::Return}, {kSucceeded},
                   Bytes("<html>\r\n<head>\r\n<title>\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67\x81\x60"
                         "</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n")
                       + kTail,
                   true};
    // The emoji is U+1F600, two UTF-16 units in a QString, and must come out as the one reference
    // &#x1F600; rather than one for each half.
    QTest::newRow("a character code page 932 lacks becomes a character reference")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes(""), QStringLiteral("{dir}/a.html"), {},
                   {QStringLiteral("type:txtTitle=a😀b"), QStringLiteral("click:chkCharCode")},
                   {Reply::Return}, {kSucceeded},
                   Bytes("<html>\r\n<head>\r\n<title>a&#x1F600;b</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n")
                       + kTail,
                   true};
    // The bytes are the iso-2022-jp ones with the high bit set: 日 is 46 7C there and C6 FC here.
    QTest::newRow("a Japanese title in the euc-jp the page declares")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes(""), QStringLiteral("{dir}/a.html"), {},
                   {QStringLiteral("type:txtTitle=日本語"), QStringLiteral("click:rbEucJp")},
                   {Reply::Return}, {kSucceeded},
                   Bytes("<html>\r\n<head>\r\n<title>\xC6\xFC\xCB\xDC\xB8\xEC</title>\r\n"
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">\r\n"
                         "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n")
                       + kTail,
                   true};
    // The source already holds UTF-8, one three-byte character on each line. Those bytes must pass
    // through unconverted, with only the tags added around them.
    QTest::newRow("utf-8: a Japanese title in UTF-8, the text as it is")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("\xE4\xB8\x80\r\n\xE4\xBA\x8C"), QStringLiteral("{dir}/a.html"), {},
                   {QStringLiteral("type:txtTitle=日本語"), QStringLiteral("click:rbUtf8")},
                   {Reply::Return}, {kSucceeded},
                   Bytes("<html>\r\n<head>\r\n<title>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</title>\r\n"
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                         "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n<p>\r\n\xE4\xB8\x80<br>\r\n\xE4\xBA\x8C</p>\r\n")
                       + kTail,
                   true};
    QTest::newRow("a Japanese title in the iso-2022-jp the window opens with")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes(""), QStringLiteral("{dir}/a.html"), {},
                   {QStringLiteral("type:txtTitle=日本語")},
                   {Reply::Return}, {kSucceeded},
                   Bytes("<html>\r\n<head>\r\n<title>\x1B$BF|K\\8l\x1B(B</title>\r\n"
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-2022-jp\">\r\n"
                         "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n")
                       + kTail,
                   true};
    // The name mixes full-width and half-width characters, so it checks that neither form is
    // changed on the way from the box to the disk.
    QTest::newRow("Japanese file names in both boxes")
        << RunCase{QStringLiteral("{dir}/日本語ﾃｷｽﾄ.txt"), Bytes("x"), QStringLiteral("{dir}/日本語ﾃｷｽﾄ.html"), {}, kNoSteps,
                   {Reply::Return}, {kSucceeded}, kHeadDefaults + "<p>\r\nx</p>\r\n" + kTail, true};
    // No replies and no boxes: the click must do nothing at all, even though a save path is filled
    // in.
    QTest::newRow("source box empty: nothing shown, nothing written")
        << RunCase{QString(), {}, QStringLiteral("{dir}/a.html"), {}, kNoSteps, {}, {}, {}, false};
    // The save file exists, yet no overwrite question is expected: the source is checked first and
    // ends the run.
    QTest::newRow("source missing: said with its path, nothing asked, the existing save file kept")
        << RunCase{QStringLiteral("{dir}/missing.txt"), {}, QStringLiteral("{dir}/a.html"), Bytes("old"), kNoSteps,
                   {Reply::Return}, {SourceMissing("{dir}/missing.txt")}, Bytes("old"), false};
    // No a.txt is created either. The expected text keeps the blank after the name, so a trimmed
    // path would fail the comparison.
    QTest::newRow("source path with a trailing blank is not trimmed")
        << RunCase{QStringLiteral("{dir}/a.txt "), {}, QStringLiteral("{dir}/a.html"), {}, kNoSteps,
                   {Reply::Return}, {SourceMissing("{dir}/a.txt ")}, {}, false};
    QTest::newRow("source is a folder: said so")
        << RunCase{QStringLiteral("{dir}"), {}, QStringLiteral("{dir}/a.html"), {}, kNoSteps,
                   {Reply::Return}, {SourceIsAFolder("{dir}")}, {}, false};
    QTest::newRow("a missing Japanese path is shown as typed")
        << RunCase{QStringLiteral("{dir}/無い.txt"), {}, QStringLiteral("{dir}/a.html"), {}, kNoSteps,
                   {Reply::Return}, {SourceMissing("{dir}/無い.txt")}, {}, false};
    QTest::newRow("a path with markup characters is shown as plain text")
        << RunCase{QStringLiteral("{dir}/<b>x</b>.txt"), {}, QStringLiteral("{dir}/a.html"), {}, kNoSteps,
                   {Reply::Return}, {SourceMissing("{dir}/<b>x</b>.txt")}, {}, false};
    QTest::newRow("overwrite answered Cancel with Esc: the file kept, nothing more shown")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("x"), QStringLiteral("{dir}/a.html"), Bytes("old"), kNoSteps,
                   {Reply::Escape}, {Overwrite("{dir}/a.html")}, Bytes("old"), false};
    QTest::newRow("overwrite answered by the close box: the file kept")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("x"), QStringLiteral("{dir}/a.html"), Bytes("old"), kNoSteps,
                   {Reply::CloseBox}, {Overwrite("{dir}/a.html")}, Bytes("old"), false};
    // The new page is 12 bytes against 4096 old ones, so a file written over without being cut
    // short would still end in a run of "o".
    QTest::newRow("overwrite answered OK with Enter: a longer old file replaced whole")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("x"), QStringLiteral("{dir}/a.html"),
                   QByteArray(4096, 'o'), {QStringLiteral("click:chkTagHeader")},
                   {Reply::Return, Reply::Return}, {Overwrite("{dir}/a.html"), kSucceeded},
                   Bytes("<p>\r\nx</p>\r\n"), true};
    // oldSave stays empty, because the source itself is the file found at the save path. Answering
    // OK to the question must not get past the check for the same file, and the source comparison
    // in run() proves the "x" survived.
    QTest::newRow("save path names the source: asked, then the file error, the source intact")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("x"), QStringLiteral("{dir}/a.txt"), {}, kNoSteps,
                   {Reply::Return, Reply::Return}, {Overwrite("{dir}/a.txt"),
                   FileError("{dir}/a.txt: 保存ファイルを作れません: 元のファイルと同じファイルです。")}, Bytes("x"), false};
    // A folder raises no overwrite question. saveAfter is empty, and the folder still being there
    // passes because run() asks only that no file is at that path.
    QTest::newRow("save path is a folder: not asked, the file error")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("x"), QStringLiteral("{dir}"), {}, kNoSteps,
                   {Reply::Return}, {FileError("{dir}: 保存ファイルを作れません: フォルダーです。")}, {}, false};
    // With no path to name, the second line of the box starts directly with the cause.
    QTest::newRow("save box empty: the file error")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("x"), QString(), {}, kNoSteps,
                   {Reply::Return}, {FileError("保存ファイルを作れません: パスが空です。")}, {}, false};
    // The folder "no" must not be created on the way; the directory listing at the end of run()
    // would show it.
    QTest::newRow("save path in a missing folder: the file error, nothing created")
        << RunCase{QStringLiteral("{dir}/a.txt"), Bytes("x"), QStringLiteral("{dir}/no/a.html"), {}, kNoSteps,
                   {Reply::Return},
                   {FileError("{dir}/no/a.html: 保存ファイルを作れません: ファイルまたはフォルダーがありません。")}, {},
                   false};
    // clang-format on
}

void RunFromWindowTest::run() {
    QFETCH(RunCase, c);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Takes its argument by value, so the row's own strings stay untouched. It serves the typed
    // paths and the expected box texts alike; a text without "{dir}" comes back unchanged.
    const auto inFolder = [&folder](QString path) {
        return path.replace(QStringLiteral("{dir}"), folder.path());
    };
    const QString source = inFolder(c.source);
    const QString save = inFolder(c.save);
    // Returns nothing because QVERIFY and QCOMPARE leave the enclosing function with a bare
    // return.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    };
    // Both files are on disk before the window is driven, so the run finds them as a user's files
    // would be found.
    if (c.sourceBytes) write(source, *c.sourceBytes);
    if (c.oldSave) write(save, *c.oldSave);

    WindowDriver w;
    // Each path is put in front, so the order is save path, source path, then the row's own steps.
    // An empty path gets no step.
    QStringList typing = c.steps;
    if (!source.isEmpty()) typing.prepend(QStringLiteral("type:txtFile=") + source);
    if (!save.isEmpty()) typing.prepend(QStringLiteral("type:txtSave=") + save);
    w.Do(typing);

    // Must stand before the click: mouseClick comes back only once the run is over, and every box
    // in it needs an answer by then.
    BoxScript script(c.replies);
    QTest::mouseClick(w.Get<QPushButton>(QStringLiteral("btnGo")), Qt::LeftButton);

    // A mismatch returns here, so the loop below can't index past the boxes actually seen.
    QCOMPARE(script.Seen().size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
        const BoxSeen& seen = script.Seen()[i];
        const Box& expected = c.boxes[i];
        const QString text = inFolder(expected.text);
        QCOMPARE(seen.caption, QString::fromUtf8(expected.caption));
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.buttons, expected.buttons);
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.defaultButton, QMessageBox::Ok);
        QCOMPARE(seen.modality, Qt::ApplicationModal);
        // Plain text is what keeps "<b>" in a path visible as typed instead of turning it into
        // bold type.
        QCOMPARE(seen.textFormat, Qt::PlainText);
    }

    // Whatever the outcome, the source must read back exactly as it was written.
    if (c.sourceBytes) {
        QFile after(source);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), *c.sourceBytes);
    }
    // If both paths are the same, the check above has already covered the file.
    if (!save.isEmpty() && save != source) {
        QFile file(save);
        if (c.saveAfter) {
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(save));
            QCOMPARE(file.readAll(), *c.saveAfter);
        } else {
            QVERIFY2(!QFileInfo(save).isFile(), qPrintable(save));
        }
    }
    // Nothing but what the run was asked to write.
    QStringList expectedNames;
    // A path counts only if it is a file directly in the folder. The duplicate test matters when
    // source and save are the same, as one entry is then listed once.
    for (const QString& path : {source, save}) {
        const QFileInfo info(path);
        if (info.isFile() && info.absolutePath() == folder.path() && !expectedNames.contains(info.fileName()))
            expectedNames << info.fileName();
    }
    // The listing below comes sorted by name and QCOMPARE compares position by position.
    expectedNames.sort();
    // Folders and hidden entries are listed too, so a leftover temporary file or a newly made
    // folder fails the row.
    QCOMPARE(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
        expectedNames);

    // The window's own focus: on the offscreen platform nothing activates it after a box.
    const QWidget* focus = w.Window().focusWidget();
    QCOMPARE(focus != nullptr && focus->objectName() == QStringLiteral("btnQuit"), c.focusOnQuit);
    if (c.focusOnQuit) {
        // An application focus widget exists only while a window is active, so the window is
        // activated again before the focus is read from the application.
        w.Reactivate();
        QCOMPARE(WindowDriver::FocusName(), QStringLiteral("btnQuit"));
    }
}

// Runs twice in one window with different options, so the final content tells which run wrote it:
// "x" inside a p element after the first, a bare "x" after the second.
void RunFromWindowTest::secondRunAsksBeforeReplacing() {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("a.txt"));
    const QString save = folder.filePath(QStringLiteral("a.html"));
    {
        // The braces close the file and flush its byte before the run opens it.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    WindowDriver w;
    w.Do({QStringLiteral("type:txtFile=") + source, QStringLiteral("type:txtSave=") + save,
          QStringLiteral("click:chkTagHeader")});
    auto* btnGo = w.Get<QPushButton>(QStringLiteral("btnGo"));

    // The three replies answer the first success, the overwrite question of the second run, and
    // the second success.
    BoxScript script({Reply::Return, Reply::Return, Reply::Return});
    QTest::mouseClick(btnGo, Qt::LeftButton);
    // The box of the first run took activation away, and the next steps need an active window
    // again.
    w.Reactivate();
    w.Do({QStringLiteral("click:chkTagP")});
    QTest::mouseClick(btnGo, Qt::LeftButton);

    QStringList captions;
    for (const BoxSeen& seen : script.Seen()) captions << seen.caption;
    QCOMPARE(captions,
             (QStringList{QStringLiteral("KOVRIN - 正常終了"), QStringLiteral("KOVRIN - 保存ファイル"),
                          QStringLiteral("KOVRIN - 正常終了")}));
    QFile file(save);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("x"));
}

void RunFromWindowTest::failureWhileReadingTheBoxesEndsOnTheFileError() {
    // Reading the typed paths is the run's first step: a failure there is a file error of the
    // run, not an error that escapes the window.
    if (!kovrin::testing::AllocationFailuresTakeEffect())
        QSKIP("the allocation functions are not the test's own here");
    WindowDriver w;
    // Its path goes into the box while the failure is not yet armed, so setText itself is not what
    // fails.
    const kovrin::testing::FailingPath failing;
    w.Get<QLineEdit>(QStringLiteral("txtFile"))->setText(failing.path);
    w.Get<QLineEdit>(QStringLiteral("txtSave"))->setText(QStringLiteral("/nowhere/out.html"));
    BoxScript script({Reply::Return});
    // Armed last, once the window, its texts and the box script are built, so the failure falls
    // into the run that the click starts.
    failing.Arm();
    QTest::mouseClick(w.Get(QStringLiteral("btnGo")), Qt::LeftButton);

    QCOMPARE(script.Seen().size(), std::size_t{1});
    QCOMPARE(script.Seen()[0].caption, QStringLiteral("KOVRIN - ファイルエラー"));
    // Only the general sentence: unlike the texts from FileError(), no second line names a file or
    // a cause.
    QCOMPARE(script.Seen()[0].text, QStringLiteral("ファイル操作時にエラーが発生しました。"));
    // The failed run must leave the typed path in place.
    QCOMPARE(w.Get<QLineEdit>(QStringLiteral("txtFile"))->text(), failing.path);
}

// Expands to main(), which builds the program's application object before the test class. The moc
// file has to be included here because the Q_OBJECT class is defined in a .cpp file.
KOVRIN_UI_TEST_MAIN(RunFromWindowTest)
#include "RunFromWindowTest.moc"
