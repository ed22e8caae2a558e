/*
 * Tests how the window's path boxes are filled when a source file is chosen in the open dialog or
 * dropped. Tests built on Window give it a scripted dialog service, so a click on the browse
 * button runs a callback instead of a dialog, and message boxes are just recorded. The realDialog
 * tests construct the window without that service and drive the real modal dialog through
 * WhenModal, which has to be set up before the click, since the click returns only after the
 * dialog has closed. The failure tests arm the allocation functions for the length of one path.
 */
#include "qt/KovrinMain.h"
#include "tests/qt/TestServices.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "qt/Application.h"
#include "qt/DialogService.h"
#include "qt/TextBytes.h"
#include "tests/qt/FailingAllocation.h"
#include "tests/qt/WhenModal.h"

namespace {

using kovrin::testing::AllocationFailuresTakeEffect;
using kovrin::testing::KeyTarget;
using kovrin::testing::WhenModal;

// Answers the window's open-file dialog from a script and records its message boxes.
class ScriptedDialogs final : public kovrin::qt::DialogService {
public:
    struct Message {
        QString text;
        QString caption;
        kovrin::Buttons buttons;
    };

    // What the user does in the dialog: the chosen path, or nothing for a cancel.
    std::function<std::optional<QString>(QFileDialog&)> choose;
    // One entry for each opening, so a reused dialog appears here several times with the same
    // pointer.
    std::vector<QFileDialog*> dialogsShown;
    std::vector<Message> messages;

    // Returns at once and shows nothing, so a test never waits for a box; the size of `messages`
    // tells how often the window asked for one.
    kovrin::Answer ShowBox(const kovrin::form::Box& box) override {
        messages.push_back({kovrin::qt::WidgetText(std::string_view(box.text)),
                            kovrin::qt::WidgetText(box.caption), box.buttons});
        return kovrin::Answer::Ok;
    }

    // Notes the opening, then lets `choose` act as the user on the dialog, which is not run.
    // `choose` must be set before the click, as calling an empty std::function throws.
    std::optional<QString> ChooseFile(QFileDialog& dialog) override {
        dialogsShown.push_back(&dialog);
        return choose(dialog);
    }
};

// The main window with scripted dialogs, and its two path boxes and browse button.
struct Window {
    // Not owned here: the window receives the service through a unique_ptr. Use it only while
    // `window` lives.
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<kovrin::qt::TfrmKovrin> window;
    QLineEdit* txtFile = nullptr;
    QLineEdit* txtSave = nullptr;
    QPushButton* btnFile = nullptr;

    Window() {
        auto scripted = std::make_unique<ScriptedDialogs>();
        // Taken before the move below, which leaves `scripted` empty.
        dialogs = scripted.get();
        window =
            std::make_unique<kovrin::qt::TfrmKovrin>(kovrin::testing::WindowServices(), std::move(scripted));
        // The controls are found by object name, so renaming one in the window makes its pointer
        // null here.
        txtFile = window->findChild<QLineEdit*>(QStringLiteral("txtFile"));
        txtSave = window->findChild<QLineEdit*>(QStringLiteral("txtSave"));
        btnFile = window->findChild<QPushButton*>(QStringLiteral("btnFile"));
    }

    // Clicks the browse button; the user chooses `path` in the dialog.
    void Choose(const QString& path) {
        // The path is captured by value because the callback stays in `dialogs` after this call,
        // until the next script replaces it.
        dialogs->choose = [path](QFileDialog&) { return std::optional<QString>(path); };
        QTest::mouseClick(btnFile, Qt::LeftButton);
    }

    void Cancel() {
        // An empty optional is the cancel; the click is the same as for a choice, so both take the
        // window's ordinary way through the button.
        dialogs->choose = [](QFileDialog&) { return std::optional<QString>(); };
        QTest::mouseClick(btnFile, Qt::LeftButton);
    }
};

// How a drag ended: whether the target took it on entering and on the drop, and as what.
struct DropEnd {
    bool enterAccepted = false;
    bool dropAccepted = false;
    // Stays at IgnoreAction for a refused drop, so the tests can compare one value for both
    // outcomes.
    Qt::DropAction action = Qt::IgnoreAction;
};

// Drags `data` onto `target` (the window, or a control of it, which gets it first) and drops it,
// as the system hands a drag from a file manager to the window.
DropEnd DragAndDrop(QWidget* target, const QMimeData& data, Qt::DropActions offered) {
    const QPointF middle(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(middle.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    // The enter has to go first: Qt notes which widget accepted it and sends the drop there, so
    // after a refused enter the drop reaches no widget.
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // A drop event carries a drop action from the start, so the action counts only if the drop was
    // accepted.
    return {enter.isAccepted(), drop.isAccepted(), drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction};
}

// Compared whole with the dialog's list of file types and used to select one, so they must match
// the window's wording exactly.
const QString kTextFiles = QStringLiteral("テキスト(*.txt)");
const QString kAllFiles = QStringLiteral("すべてのファイル(*.*)");

}  // namespace

// Qt Test runs the private slots, and a slot ending in _data fills the table for the slot named
// before that ending. Each test that needs a window builds its own, so no choice, folder or
// message carries over from one test or row to the next.
class FileSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void proposalOfTheEngine_data();
    void proposalOfTheEngine();
    void proposalThroughTheWindow_data();
    void proposalThroughTheWindow();
    void cancelLeavesBothBoxes_data();
    void cancelLeavesBothBoxes();
    void secondChoiceReplacesBoth();
    void dialogSettingsAtFirstOpening();
    void oneDialogServesEveryClick();
    void cancelledOpeningKeepsFolderAndTypeOfLastChoice();
    void failureInsideTheRegionShowsTheMessage();

    void encodingOfTheChosenFileIsSelected_data();
    void encodingOfTheChosenFileIsSelected();

    void drop_data();
    void drop();
    void linkDroppedOntoABoxIsTypedIn();
    void droppedFileIsWhereTheDialogOpensNext();
    void failureOfADroppedFileShowsTheMessage();

    void realDialogReopensWhereTheLastChoiceWas();
    void realDialogShowsTheLastChosenNameAfterACancel();
    void realDialogFailureShowsAPlainOkBox();
    void realDialogAllFilesIncludesNamesWithoutADot();
};

// Also fills the table of proposalThroughTheWindow, so every row must hold for the engine function
// alone and for a choice made in the window.
void FileSelectionTest::proposalOfTheEngine_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("drive path") << QStringLiteral("D:\\data\\memo.txt")
                                << QStringLiteral("D:\\data\\memo.html");
    // Only the part from the last dot on is replaced: memo.old.txt gives memo.old.html, not
    // memo.html.
    QTest::newRow("several dots: only the last counts")
        << QStringLiteral("D:\\data\\memo.old.txt") << QStringLiteral("D:\\data\\memo.old.html");
    QTest::newRow("no dot in the name")
        << QStringLiteral("/home/user/readme") << QStringLiteral("/home/user/readme.html");
    // The dot must be looked for in the name, not in the whole path: cutting at the last dot of
    // this path would give /home/user/rel.html.
    QTest::newRow("dot only in a folder name")
        << QStringLiteral("/home/user/rel.2/readme") << QStringLiteral("/home/user/rel.2/readme.html");
    // Replacing .html by .html gives the source path back, and the proposal makes no attempt to
    // avoid that.
    QTest::newRow("already html: the source itself")
        << QStringLiteral("D:\\data\\page.html") << QStringLiteral("D:\\data\\page.html");
    QTest::newRow("posix path") << QStringLiteral("/home/user/memo.txt")
                                << QStringLiteral("/home/user/memo.html");
    QTest::newRow("posix hidden folder")
        << QStringLiteral("/home/user/.notes/readme") << QStringLiteral("/home/user/.notes/readme.html");
    // A dot at the start of a name begins no extension, so .html is added to the whole name
    // instead of replacing it.
    QTest::newRow("dot file") << QStringLiteral("/home/user/.profile")
                              << QStringLiteral("/home/user/.profile.html");
    // The extension after the dot is empty and is replaced along with its dot, so the result has
    // one dot, not two.
    QTest::newRow("name ending in a dot")
        << QStringLiteral("/home/user/memo.") << QStringLiteral("/home/user/memo.html");
    QTest::newRow("dot first: the whole name kept") << QStringLiteral(".txt") << QStringLiteral(".txt.html");
    QTest::newRow("japanese names") << QStringLiteral("/home/user/文書/日本語のメモ.txt")
                                    << QStringLiteral("/home/user/文書/日本語のメモ.html");
    QTest::newRow("japanese drive path")
        << QStringLiteral("D:\\資料\\議事録.old.txt") << QStringLiteral("D:\\資料\\議事録.old.html");
    // The same case as rel.2 above, with a folder name whose dot stands between Japanese
    // characters.
    QTest::newRow("japanese folder with the only dot")
        << QStringLiteral("/home/user/資料.旧/メモ") << QStringLiteral("/home/user/資料.旧/メモ.html");
    QTest::newRow("half-width katakana")
        << QStringLiteral("/tmp/ﾃｷｽﾄ.txt") << QStringLiteral("/tmp/ﾃｷｽﾄ.html");
    // 表 and ソ end in the byte 0x5C in code page 932; in these paths they are whole characters.
    QTest::newRow("characters with a backslash byte elsewhere")
        << QStringLiteral("/tmp/表ソ.txt") << QStringLiteral("/tmp/表ソ.html");
}

void FileSelectionTest::proposalOfTheEngine() {
    QFETCH(QString, source);
    QFETCH(QString, proposed);
    // toStdString gives UTF-8, so the test expects a system whose native paths are UTF-8 bytes;
    // result.string() is read back the same way.
    const std::filesystem::path result = kovrin::ProposeSavePath(std::filesystem::path(source.toStdString()));
    QCOMPARE(QString::fromStdString(result.string()), proposed);
}

void FileSelectionTest::proposalThroughTheWindow_data() {
    // The same rows as for the engine: what the window proposes may not differ from what
    // ProposeSavePath returns.
    proposalOfTheEngine_data();
}

void FileSelectionTest::proposalThroughTheWindow() {
    QFETCH(QString, source);
    QFETCH(QString, proposed);
    Window w;
    // Text that is already there shows that a choice overwrites the save box, and doesn't merely
    // fill an empty one.
    w.txtSave->setText(QStringLiteral("typed by hand.html"));
    w.Choose(source);
    QCOMPARE(w.txtFile->text(), source);
    QCOMPARE(w.txtSave->text(), proposed);
    QVERIFY(w.dialogs->messages.empty());
}

void FileSelectionTest::cancelLeavesBothBoxes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("save");
    QTest::addColumn<bool>("choseBefore");
    QTest::newRow("empty boxes") << QString() << QString() << false;
    QTest::newRow("paths typed by hand")
        << QStringLiteral("/data/a.txt") << QStringLiteral("/elsewhere/b.htm") << false;
    // The earlier choice proposes /data/メモ.html, which is then edited to 別名.html. The cancel must
    // keep the edit and not bring the proposal back.
    QTest::newRow("save path edited after a choice")
        << QStringLiteral("/data/メモ.txt") << QStringLiteral("/data/別名.html") << true;
}

void FileSelectionTest::cancelLeavesBothBoxes() {
    QFETCH(QString, file);
    QFETCH(QString, save);
    QFETCH(bool, choseBefore);
    Window w;
    if (choseBefore) w.Choose(file);
    // Set after the earlier choice, because that choice fills both boxes itself.
    w.txtFile->setText(file);
    w.txtSave->setText(save);
    w.Cancel();
    // The cancel is one opening and the earlier choice, if the row has one, is another. This makes
    // sure that the dialog really was opened, and the boxes weren't left alone just because
    // nothing happened.
    QCOMPARE(w.dialogs->dialogsShown.size(), std::size_t{choseBefore ? 2u : 1u});
    QCOMPARE(w.txtFile->text(), file);
    QCOMPARE(w.txtSave->text(), save);
    QVERIFY(w.dialogs->messages.empty());
}

void FileSelectionTest::secondChoiceReplacesBoth() {
    Window w;
    w.Choose(QStringLiteral("/data/first.txt"));
    // An edit made between two choices does not protect the save path: the second choice proposes
    // anew from its own source.
    w.txtSave->setText(QStringLiteral("/data/typed by hand.html"));
    w.Choose(QStringLiteral("/その他/二番目.text"));
    QCOMPARE(w.txtFile->text(), QStringLiteral("/その他/二番目.text"));
    QCOMPARE(w.txtSave->text(), QStringLiteral("/その他/二番目.html"));
}

void FileSelectionTest::dialogSettingsAtFirstOpening() {
    Window w;
    QStringList filters;
    QString selectedFilter;
    QString title;
    QString folder;
    // The modes start at values the test doesn't expect, so the comparisons fail if the callback
    // never ran.
    QFileDialog::FileMode mode = QFileDialog::Directory;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
    w.dialogs->choose = [&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        selectedFilter = dialog.selectedNameFilter();
        title = dialog.windowTitle();
        folder = dialog.directory().absolutePath();
        mode = dialog.fileMode();
        accept = dialog.acceptMode();
        return std::optional<QString>();
    };
    QTest::mouseClick(w.btnFile, Qt::LeftButton);

    QCOMPARE(filters, (QStringList{kTextFiles, kAllFiles}));
    QCOMPARE(selectedFilter, kTextFiles);
    // One file at a time, and any name typed in, also of a file that does not exist.
    QCOMPARE(mode, QFileDialog::AnyFile);
    QCOMPARE(accept, QFileDialog::AcceptOpen);
    // No title and no folder of its own: what a plain open-file dialog shows.
    QFileDialog plain;
    // Qt's default title depends on the accept mode, so the plain dialog needs the same mode
    // before the titles are compared.
    plain.setAcceptMode(QFileDialog::AcceptOpen);
    QCOMPARE(title, plain.windowTitle());
    QCOMPARE(folder, plain.directory().absolutePath());
}

void FileSelectionTest::oneDialogServesEveryClick() {
    Window w;
    w.Choose(QStringLiteral("/data/a.txt"));
    w.Cancel();
    w.Choose(QStringLiteral("/data/b.txt"));
    QCOMPARE(w.dialogs->dialogsShown.size(), std::size_t{3});
    QFileDialog* dialog = w.dialogs->dialogsShown.front();
    QCOMPARE(w.dialogs->dialogsShown[1], dialog);
    QCOMPARE(w.dialogs->dialogsShown[2], dialog);
    // As a child of the window the dialog is deleted with it, and it can be found by its object
    // name, as the tests with the real dialog rely on for its parts.
    QCOMPARE(dialog->parent(), w.window.get());
    QCOMPARE(dialog->objectName(), QStringLiteral("OpenDialogKovrin"));
}

void FileSelectionTest::cancelledOpeningKeepsFolderAndTypeOfLastChoice() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir base(root.path());
    // The folders really exist, so that the dialog can be set to them and asked for them again.
    QVERIFY(base.mkpath(QStringLiteral("最初")));
    QVERIFY(base.mkpath(QStringLiteral("other")));
    const QString first = base.filePath(QStringLiteral("最初"));
    const QString other = base.filePath(QStringLiteral("other"));

    Window w;
    // The user picks "all files" and a file in the first folder.
    w.dialogs->choose = [&](QFileDialog& dialog) {
        // The scripted service doesn't run the dialog, so the callback changes the dialog's state
        // itself, as the user would have left it. The window finds this state when the callback
        // returns.
        dialog.selectNameFilter(kAllFiles);
        return std::optional<QString>(first + QStringLiteral("/日記.log"));
    };
    QTest::mouseClick(w.btnFile, Qt::LeftButton);
    QCOMPARE(w.txtFile->text(), first + QStringLiteral("/日記.log"));

    // Next time the user wanders to another folder and file type, then cancels.
    QString folderAtSecond, typeAtSecond;
    w.dialogs->choose = [&](QFileDialog& dialog) {
        // Folder and type are read before the callback changes them: they are what the window
        // prepared for this opening.
        folderAtSecond = dialog.directory().absolutePath();
        typeAtSecond = dialog.selectedNameFilter();
        dialog.setDirectory(other);
        dialog.selectNameFilter(kTextFiles);
        return std::optional<QString>();
    };
    QTest::mouseClick(w.btnFile, Qt::LeftButton);

    QString folderAtThird, typeAtThird;
    w.dialogs->choose = [&](QFileDialog& dialog) {
        folderAtThird = dialog.directory().absolutePath();
        typeAtThird = dialog.selectedNameFilter();
        // The third opening changes nothing; it exists to see what the cancelled second one left
        // behind.
        return std::optional<QString>();
    };
    QTest::mouseClick(w.btnFile, Qt::LeftButton);

    QCOMPARE(folderAtSecond, first);
    QCOMPARE(typeAtSecond, kAllFiles);
    // Without a reset after the cancel, the third opening would report the folder `other` and the
    // text file type set during the second.
    QCOMPARE(folderAtThird, first);
    QCOMPARE(typeAtThird, kAllFiles);
    QCOMPARE(w.txtFile->text(), first + QStringLiteral("/日記.log"));
    QCOMPARE(w.txtSave->text(), first + QStringLiteral("/日記.html"));
}

void FileSelectionTest::failureInsideTheRegionShowsTheMessage() {
    // The test can't provoke the failure if a tool has put its own allocator underneath, so it is
    // skipped and not reported as failed.
    if (!AllocationFailuresTakeEffect()) QSKIP("the allocation functions are not the test's own here");
    Window w;
    w.txtSave->setText(QStringLiteral("/data/typed by hand.html"));
    QString chosen;
    {
        const kovrin::testing::FailingPath failing;
        // Copied while nothing is armed, because the comparisons need the path after `failing` is
        // gone.
        chosen = failing.path;
        failing.Arm();
        // The last statement of the block: the destructor disarms right after it, so the checks
        // below run with ordinary allocation.
        w.Choose(chosen);
    }

    QCOMPARE(w.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(w.dialogs->messages[0].text, QStringLiteral("指定したファイル名が正しくありませんでした。"));
    QCOMPARE(w.dialogs->messages[0].caption, QStringLiteral("KOVRIN - エラー"));
    QCOMPARE(w.dialogs->messages[0].buttons, kovrin::Buttons::Ok);
    // The source box already has the new path when the conversion fails. Only the proposal is
    // lost, so the save box keeps what was typed.
    QCOMPARE(w.txtFile->text(), chosen);
    QCOMPARE(w.txtSave->text(), QStringLiteral("/data/typed by hand.html"));

    // The window goes on working.
    w.Choose(QStringLiteral("/data/次.txt"));
    QCOMPARE(w.txtFile->text(), QStringLiteral("/data/次.txt"));
    QCOMPARE(w.txtSave->text(), QStringLiteral("/data/次.html"));
    // Still one message, the one from the failed choice; the choice after it succeeded without a
    // new one.
    QCOMPARE(w.dialogs->messages.size(), std::size_t{1});
}

void FileSelectionTest::encodingOfTheChosenFileIsSelected_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("dropped");     // dropped on the window, or chosen in the dialog
    QTest::addColumn<QString>("item");     // the radio button selected afterwards
    QTest::addColumn<QString>("charset");  // what the run then declares
    // 議事録は来週の会議で配ります。 in EUC-JP, UTF-8 and UTF-16 with its byte order mark.
    const QString text = QStringLiteral("議事録は来週の会議で配ります。");
    // Written in little-endian order with its mark FF FE. The loop appends the low byte first, so
    // は, U+306F, becomes 6F 30.
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : text)
        utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    QTest::newRow("euc-jp chosen in the dialog")
        << QByteArray(
               "\xB5\xC4\xBB\xF6\xCF\xBF\xA4\xCF\xCD\xE8\xBD\xB5\xA4\xCE\xB2\xF1\xB5\xC4\xA4\xC7\xC7\xDB\xA4"
               "\xEA\xA4\xDE\xA4\xB9\xA1\xA3")
        << false << QStringLiteral("rbEucJp") << QStringLiteral("euc-jp");
    QTest::newRow("utf-8 dropped on the window")
        << text.toUtf8() << true << QStringLiteral("rbUtf8") << QStringLiteral("utf-8");
    QTest::newRow("utf-16 chosen: utf-8, which the run writes it in")
        << utf16 << false << QStringLiteral("rbUtf8") << QStringLiteral("utf-8");
    // These bytes read the same in Shift_JIS, EUC-JP and UTF-8. The test selects rbShiftJis
    // beforehand, so finding it still selected shows that nothing was guessed.
    QTest::newRow("ascii alone can't tell: the selection is kept")
        << QByteArray("memo\r\n") << true << QStringLiteral("rbShiftJis") << QStringLiteral("shift_jis");
}

void FileSelectionTest::encodingOfTheChosenFileIsSelected() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, dropped);
    QFETCH(QString, item);
    QFETCH(QString, charset);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString source = QDir(root.path()).filePath(QStringLiteral("議事録.txt"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closed here so that the bytes are out of the buffer and in the file before the window reads
    // it.
    file.close();

    Window w;
    // A known starting point: the EUC-JP, UTF-8 and UTF-16 rows must move the selection away from
    // it, and the ASCII row must leave it there.
    w.window->findChild<QRadioButton*>(QStringLiteral("rbShiftJis"))->setChecked(true);
    if (dropped) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(source)});
        QVERIFY(DragAndDrop(w.window.get(), data, Qt::CopyAction).dropAccepted);
    } else {
        w.Choose(source);
    }
    QVERIFY(w.window->findChild<QRadioButton*>(item)->isChecked());
    QVERIFY(w.dialogs->messages.empty());

    // The source was closed again: the run holds it and declares what is selected.
    QTest::mouseClick(w.window->findChild<QPushButton*>(QStringLiteral("btnGo")), Qt::LeftButton);
    // Counts from the start of the test, so this one message belongs to the run and none came from
    // the choice or the drop.
    QCOMPARE(w.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(w.dialogs->messages[0].text, QStringLiteral("タグの追加が正常終了しました。"));
    // The save path was not typed: it is the proposal for 議事録.txt, in the same folder, so the page
    // is read back from there.
    QFile page(QDir(root.path()).filePath(QStringLiteral("議事録.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray meta = "content=\"text/html; charset=" + charset.toLatin1() + "\">";
    // On failure the message shows the meta text that was looked for.
    QVERIFY2(page.readAll().contains(meta), meta.constData());
}

void FileSelectionTest::drop_data() {
    // "@" stands for a folder that holds the file "メモ.txt", the folder "資料.d" and a symbolic
    // link "link.d" to that folder.
    QTest::addColumn<QStringList>("dropped");  // local paths and URLs, in the order of the drag
    QTest::addColumn<QString>("target");       // where it is dropped: "" for the window itself
    QTest::addColumn<int>("offered");          // the drop actions the drag source allows
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("file");  // the boxes afterwards: both kept as they were, if not taken
    QTest::addColumn<QString>("save");

    // The column is an int, which drop() turns back into Qt::DropActions.
    const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
    const QString memo = QStringLiteral("@/メモ.txt");
    const QString memoSave = QStringLiteral("@/メモ.html");
    // Has no "@" in it, so the replacement of the folder in drop() leaves it as it is.
    const QString kept = QStringLiteral("kept by hand");
    QTest::newRow("a file onto the window")
        << QStringList{memo} << QString() << copyOrMove << true << memo << memoSave;
    QTest::newRow("a file onto the source box")
        << QStringList{memo} << QStringLiteral("txtFile") << copyOrMove << true << memo << memoSave;
    // Even here the path goes into the source box, and the save box gets the proposal, not the
    // path that was dropped on it.
    QTest::newRow("a file onto the save box, not typed into it as text")
        << QStringList{memo} << QStringLiteral("txtSave") << copyOrMove << true << memo << memoSave;
    QTest::newRow("a file onto the title box")
        << QStringList{memo} << QStringLiteral("txtTitle") << copyOrMove << true << memo << memoSave;
    QTest::newRow("a file onto a label")
        << QStringList{memo} << QStringLiteral("lblSave") << copyOrMove << true << memo << memoSave;
    QTest::newRow("a file offered as a copy only")
        << QStringList{memo} << QString() << int(Qt::CopyAction) << true << memo << memoSave;
    // Whether the file exists makes no difference, and only .memo is replaced: まだない.old.memo gives
    // まだない.old.html.
    QTest::newRow("a file that does not exist, as the dialog accepts any name")
        << QStringList{QStringLiteral("@/まだない.old.memo")} << QString() << copyOrMove << true
        << QStringLiteral("@/まだない.old.memo") << QStringLiteral("@/まだない.old.html");
    QTest::newRow("a file in a folder with the only dot: the same proposal as a choice")
        << QStringList{QStringLiteral("@/資料.d/readme")} << QString() << copyOrMove << true
        << QStringLiteral("@/資料.d/readme") << QStringLiteral("@/資料.d/readme.html");
    QTest::newRow("a folder: refused, as the dialog chooses no folder")
        << QStringList{QStringLiteral("@/資料.d")} << QString() << copyOrMove << false << kept << kept;
    QTest::newRow("a folder onto the source box: refused, not typed in")
        << QStringList{QStringLiteral("@/資料.d")} << QStringLiteral("txtFile") << copyOrMove << false << kept
        << kept;
    // The link is judged by what it leads to, not as a file of its own.
    QTest::newRow("a link to a folder: refused")
        << QStringList{QStringLiteral("@/link.d")} << QString() << copyOrMove << false << kept << kept;
    QTest::newRow("two files: refused, as the dialog takes one file at a time")
        << QStringList{memo, QStringLiteral("@/資料.d/readme")} << QString() << copyOrMove << false << kept
        << kept;
    // One usable file is not enough: the drag is taken as a whole or not at all, so the web link
    // beside it refuses both.
    QTest::newRow("a file and a web link: refused")
        << QStringList{memo, QStringLiteral("https://example.org/a.txt")} << QString() << copyOrMove << false
        << kept << kept;
    QTest::newRow("a web link: refused") << QStringList{QStringLiteral("https://example.org/a.txt")}
                                         << QString() << copyOrMove << false << kept << kept;
    // Taking such a drop would mean agreeing to a move, after which the source may delete the
    // file. Without a copy on offer nothing can be taken.
    QTest::newRow("a file offered only to be moved: refused, the file manager would remove it")
        << QStringList{memo} << QString() << int(Qt::MoveAction) << false << kept << kept;
}

void FileSelectionTest::drop() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, target);
    QFETCH(int, offered);
    QFETCH(bool, taken);
    QFETCH(QString, file);
    QFETCH(QString, save);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.path();
    QFile memo(folder + QStringLiteral("/メモ.txt"));
    QVERIFY(memo.open(QIODevice::WriteOnly));
    memo.close();
    QVERIFY(QDir(folder).mkdir(QStringLiteral("資料.d")));
    // QFile::link takes the existing path first, then the name of the link.
    QVERIFY(QFile::link(folder + QStringLiteral("/資料.d"), folder + QStringLiteral("/link.d")));
    QList<QUrl> urls;
    for (const QString& item : dropped) {
        // Only the leading "@" is replaced, so "@/メモ.txt" becomes a file URL inside the temporary
        // folder. Anything else, such as a web link, is parsed as a URL as it stands.
        urls << (item.startsWith(QLatin1Char('@')) ? QUrl::fromLocalFile(QString(item).replace(0, 1, folder))
                                                   : QUrl(item));
    }
    QMimeData data;
    data.setUrls(urls);
    // File managers put the paths as text beside them, which an edit box would type in.
    data.setText(dropped.join(QLatin1Char('\n')));

    Window w;
    // Both boxes hold text beforehand, so a taken drop must be seen to replace it and a refused
    // one to keep it.
    w.txtFile->setText(QStringLiteral("kept by hand"));
    w.txtSave->setText(QStringLiteral("kept by hand"));
    QWidget* onto = target.isEmpty() ? w.window.get() : w.window->findChild<QWidget*>(target);
    QVERIFY(onto != nullptr);
    // Remembered to show that the title box doesn't take in the dragged text, which matters most
    // in the row that drops onto it.
    const QString titleBefore = w.window->findChild<QLineEdit*>(QStringLiteral("txtTitle"))->text();

    const DropEnd end = DragAndDrop(onto, data, Qt::DropActions(offered));
    // A refusal must come on entering already, while the user can still see it before letting go.
    QCOMPARE(end.enterAccepted, taken);
    QCOMPARE(end.dropAccepted, taken);
    // Copy is the answer even where the source offers a move as well, so the file stays where it
    // is.
    QCOMPARE(end.action, taken ? Qt::CopyAction : Qt::IgnoreAction);
    QCOMPARE(w.txtFile->text(), QString(file).replace(QStringLiteral("@"), folder));
    QCOMPARE(w.txtSave->text(), QString(save).replace(QStringLiteral("@"), folder));
    QCOMPARE(w.window->findChild<QLineEdit*>(QStringLiteral("txtTitle"))->text(), titleBefore);
    // Neither a taken nor a refused drop opens the dialog or a message box; a refusal is silent.
    QVERIFY(w.dialogs->dialogsShown.empty());
    QVERIFY(w.dialogs->messages.empty());
}

void FileSelectionTest::linkDroppedOntoABoxIsTypedIn() {
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.org/style.css"))});
    data.setText(QStringLiteral("https://example.org/style.css"));
    Window w;
    auto* txtCss = w.window->findChild<QLineEdit*>(QStringLiteral("txtCss"));
    // Unlike the drops of files above, a web link is not a source file for the window, so the edit
    // box under the pointer handles it as any edit box does with dropped text.
    const DropEnd end = DragAndDrop(txtCss, data, Qt::CopyAction);
    QVERIFY(end.dropAccepted);
    QCOMPARE(txtCss->text(), QStringLiteral("https://example.org/style.css"));
    // The two path boxes start empty and stay so: the link was not taken for a source as well.
    QCOMPARE(w.txtFile->text(), QString());
    QCOMPARE(w.txtSave->text(), QString());
}

void FileSelectionTest::droppedFileIsWhereTheDialogOpensNext() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir base(root.path());
    QVERIFY(base.mkpath(QStringLiteral("原稿")));
    // Only the folder is created. The file itself need not exist, neither for the drop nor for the
    // dialog to select its name.
    const QString dropped = base.filePath(QStringLiteral("原稿/第二章.txt"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});

    Window w;
    QVERIFY(DragAndDrop(w.window.get(), data, Qt::CopyAction).dropAccepted);
    QString folder;
    QStringList selected;
    w.dialogs->choose = [&](QFileDialog& dialog) {
        folder = dialog.directory().absolutePath();
        selected = dialog.selectedFiles();
        return std::optional<QString>();
    };
    QTest::mouseClick(w.btnFile, Qt::LeftButton);
    QCOMPARE(folder, base.filePath(QStringLiteral("原稿")));
    // The dialog opens with the dropped file selected, just as it would after that file had been
    // chosen in it.
    QCOMPARE(selected, QStringList{dropped});
}

void FileSelectionTest::failureOfADroppedFileShowsTheMessage() {
    if (!AllocationFailuresTakeEffect()) QSKIP("the allocation functions are not the test's own here");
    Window w;
    w.txtSave->setText(QStringLiteral("/data/typed by hand.html"));
    QString dropped;
    DropEnd end;
    {
        const kovrin::testing::FailingPath failing;
        dropped = failing.path;
        QMimeData data;
        // Made before arming, so that a conversion of the path in the test's own preparation can't
        // be the one that fails.
        data.setUrls({QUrl::fromLocalFile(failing.path)});
        failing.Arm();
        end = DragAndDrop(w.window.get(), data, Qt::CopyAction | Qt::MoveAction);
    }

    // The drop still counts as taken: the path is in the source box, and only the proposal and the
    // folder of the failing region are in question.
    QVERIFY(end.dropAccepted);
    QCOMPARE(w.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(w.dialogs->messages[0].text, QStringLiteral("指定したファイル名が正しくありませんでした。"));
    QCOMPARE(w.dialogs->messages[0].caption, QStringLiteral("KOVRIN - エラー"));
    QCOMPARE(w.txtFile->text(), dropped);
    QCOMPARE(w.txtSave->text(), QStringLiteral("/data/typed by hand.html"));
}

namespace {

// The user types `name` into the real dialog's file name box, after choosing `type` if given,
// and presses Enter.
void TypeIntoDialog(QFileDialog* dialog, const QString& name, const QString& type = {}) {
    if (!type.isEmpty()) dialog->selectNameFilter(type);
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Rejected as well as reported: the click that opened the dialog returns only when it closes,
    // so a dialog left open would hang the test.
    if (nameBox == nullptr) {
        QTest::qFail("the dialog has no file name box", __FILE__, __LINE__);
        dialog->reject();
        return;
    }
    // Replaces whatever name the dialog has put into the box, which may be that of the last
    // choice.
    nameBox->setText(name);
    QTest::keyClick(nameBox, Qt::Key_Return);
}

}  // namespace

void FileSelectionTest::realDialogReopensWhereTheLastChoiceWas() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir base(root.path());
    QVERIFY(base.mkpath(QStringLiteral("原稿")));
    QVERIFY(base.mkpath(QStringLiteral("other")));
    const QString drafts = base.filePath(QStringLiteral("原稿"));
    const QString other = base.filePath(QStringLiteral("other"));
    QFile existing(drafts + QStringLiteral("/第一章.txt"));
    // Created for the third opening, where the bare name is typed; the first opening uses a name
    // with no file behind it.
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    // Built without a dialog service, so the window uses its own and opens the real dialog.
    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* txtFile = window.findChild<QLineEdit*>(QStringLiteral("txtFile"));
    auto* txtSave = window.findChild<QLineEdit*>(QStringLiteral("txtSave"));
    auto* btnFile = window.findChild<QPushButton*>(QStringLiteral("btnFile"));

    // First: all files, and a name that does not exist yet.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // The full path leads the dialog into the folder, so the last choice sets folder and type
        // together.
        TypeIntoDialog(dialog, drafts + QStringLiteral("/まだない.memo"), kAllFiles);
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);
    QCOMPARE(txtFile->text(), drafts + QStringLiteral("/まだない.memo"));
    QCOMPARE(txtSave->text(), drafts + QStringLiteral("/まだない.html"));

    // Second: the dialog is back in that folder with that type; the user wanders off and cancels.
    QString folderAtSecond, typeAtSecond;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Read on entry, before the two lines that wander off change them.
        folderAtSecond = dialog->directory().absolutePath();
        typeAtSecond = dialog->selectedNameFilter();
        dialog->setDirectory(other);
        dialog->selectNameFilter(kTextFiles);
        // Leaves by Escape after both changes, so the window has something to undo before the
        // third opening.
        QTest::keyClick(KeyTarget(dialog), Qt::Key_Escape);
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);
    QCOMPARE(folderAtSecond, drafts);
    QCOMPARE(typeAtSecond, kAllFiles);
    QCOMPARE(txtFile->text(), drafts + QStringLiteral("/まだない.memo"));

    // Third: still the folder and type of the last choice; a bare name is taken in that folder.
    QString folderAtThird, typeAtThird;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        folderAtThird = dialog->directory().absolutePath();
        typeAtThird = dialog->selectedNameFilter();
        // A bare name is resolved in the dialog's current folder. 第一章.txt exists in the drafts
        // folder only, so a dialog still standing in `other` would give another path and fail the
        // checks below.
        TypeIntoDialog(dialog, QStringLiteral("第一章.txt"));
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);
    QCOMPARE(folderAtThird, drafts);
    QCOMPARE(typeAtThird, kAllFiles);
    QCOMPARE(txtFile->text(), drafts + QStringLiteral("/第一章.txt"));
    QCOMPARE(txtSave->text(), drafts + QStringLiteral("/第一章.html"));
}

void FileSelectionTest::realDialogAllFilesIncludesNamesWithoutADot() {
    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* btnFile = window.findChild<QPushButton*>(QStringLiteral("btnFile"));

    // The user picks the second file type in the list; then cancels, and opens the dialog again.
    QStringList patternsAfterPicking, patternsWhenReopened;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* names = dialog->findChild<QFileSystemModel*>();
        // Closing the dialog lets the click return; the pattern lists then stay empty and the
        // comparisons at the end fail.
        if (types == nullptr || names == nullptr) return dialog->reject();
        types->setFocus();
        // A key on the list itself, not a call to selectNameFilter, so the pick goes the way of a
        // user's choice. Down moves from the first type to the second.
        QTest::keyClick(types, Qt::Key_Down);
        // The patterns are read from the file system model, as they decide which names are listed.
        // With "*.*" a name needs a dot to match, so README would be left out; "*" matches it.
        patternsAfterPicking = names->nameFilters();
        dialog->selectFile(QStringLiteral("README"));
        // QFileDialog declares accept() protected, but it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // A second look, because opening the dialog again sets folder and type anew, which could
        // bring the pattern "*.*" back.
        if (auto* names = dialog->findChild<QFileSystemModel*>()) patternsWhenReopened = names->nameFilters();
        dialog->reject();
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);
    QCOMPARE(patternsAfterPicking, QStringList{QStringLiteral("*")});
    QCOMPARE(patternsWhenReopened, QStringList{QStringLiteral("*")});
}

void FileSelectionTest::realDialogShowsTheLastChosenNameAfterACancel() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // No such file is created; the dialog takes the typed name all the same.
    const QString chosen = root.path() + QStringLiteral("/議事録.txt");
    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* btnFile = window.findChild<QPushButton*>(QStringLiteral("btnFile"));
    const auto nameBoxOf = [](QFileDialog* dialog) {
        return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    };

    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeIntoDialog(dialog, chosen); });
    QTest::mouseClick(btnFile, Qt::LeftButton);

    // The user types another name, then thinks better of it.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Changes the name box without accepting, so the cancelled text is what a dialog that
        // isn't reset would show next time.
        if (QLineEdit* nameBox = nameBoxOf(dialog)) nameBox->setText(QStringLiteral("ちがう.txt"));
        QTest::keyClick(KeyTarget(dialog), Qt::Key_Escape);
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);

    QString nameAtThird;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Read before the dialog is closed, as this is the text the user would find on opening it.
        if (QLineEdit* nameBox = nameBoxOf(dialog)) nameAtThird = nameBox->text();
        dialog->reject();
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);
    // The name alone, without its folder, and the one last chosen instead of the abandoned
    // ちがう.txt.
    QCOMPARE(nameAtThird, QStringLiteral("議事録.txt"));
}

void FileSelectionTest::realDialogFailureShowsAPlainOkBox() {
    if (!AllocationFailuresTakeEffect()) QSKIP("the allocation functions are not the test's own here");
    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* txtFile = window.findChild<QLineEdit*>(QStringLiteral("txtFile"));
    auto* txtSave = window.findChild<QLineEdit*>(QStringLiteral("txtSave"));
    auto* btnFile = window.findChild<QPushButton*>(QStringLiteral("btnFile"));
    txtSave->setText(QStringLiteral("前の保存先.html"));
    // Lives to the end of the test, because its path is compared last; until it is armed inside
    // the dialog, it changes nothing.
    const kovrin::testing::FailingPath failing;

    QString text, caption;
    // Starts at an icon the test doesn't expect, so a box that never appeared can't pass the check
    // for NoIcon.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QList<QAbstractButton*> buttons;
    QMessageBox::StandardButton okButton = QMessageBox::NoButton;
    bool applicationModal = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Set up while the file dialog is still open, because the message box appears within the
        // same click on the browse button, after the dialog has taken the name and before the test
        // gets control back.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            // Only the number of these pointers is used afterwards, as the buttons belong to the
            // box and may be gone by then.
            buttons = box->buttons();
            okButton = box->standardButton(box->defaultButton());
            applicationModal = box->windowModality() == Qt::ApplicationModal;
            QTest::keyClick(KeyTarget(box), Qt::Key_Return);
        });
        // Armed as late as possible, so that showing the window and opening the dialog run with
        // ordinary allocation.
        failing.Arm();
        TypeIntoDialog(dialog, failing.path);
    });
    QTest::mouseClick(btnFile, Qt::LeftButton);

    QCOMPARE(text, QStringLiteral("指定したファイル名が正しくありませんでした。"));
    QCOMPARE(caption, QStringLiteral("KOVRIN - エラー"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(okButton, QMessageBox::Ok);
    QVERIFY(applicationModal);
    // The same outcome as with scripted dialogs: the source box has the new path, and the save box
    // keeps its old text.
    QCOMPARE(txtFile->text(), failing.path);
    QCOMPARE(txtSave->text(), QStringLiteral("前の保存先.html"));
}

int main(int argc, char** argv) {
    // The program's own application object: its window font, style and icon.
    kovrin::qt::KovrinApplication application(argc, argv);
    FileSelectionTest test;
    // qExec returns the number of failed tests, so the program's exit code is zero only if none
    // failed.
    return QTest::qExec(&test, argc, argv);
}

#include "FileSelectionTest.moc"
