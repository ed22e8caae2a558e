// Every failure path of the fault table and the hostile input, driven through the window's own
// run with the boxes answered as a user would: the run ends with its boxes, nothing is lost, and
// the same window then converts another file. Rows that need root (mounts, the immutable
// attribute) are skipped with the reason where that is impossible.
#include "qt/KovrinMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/qt/BoxScript.h"
#include "tests/qt/TestMain.h"
#include "tests/qt/WindowDriver.h"
#include "tests/robustness/ScratchMount.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

using kovrin::testing::BoxScript;
using kovrin::testing::Reply;
using kovrin::testing::WindowDriver;
namespace fs = std::filesystem;

namespace {

// Box titles as the user sees them, compared whole with the captions the script recorded, so a
// change of wording in the window must be made here too.
const QString kSucceeded = QStringLiteral("KOVRIN - 正常終了");
const QString kFileError = QStringLiteral("KOVRIN - ファイルエラー");
const QString kOverwrite = QStringLiteral("KOVRIN - 保存ファイル");
const QString kSourceMissing = QStringLiteral("KOVRIN - ファイル読み取りエラー");

const std::string& kSource = kovrin::testing::kExampleSource;
const std::string kOldSave = "old page\r\n";
const std::string& kDocument = kovrin::testing::kExampleDocument;

// What a row holds while its run goes on: the folder, another process's lock, a mount, and
// folders made immutable; released in reverse order, so the folder can be removed last.
struct Scene {
    // Members are destroyed in reverse order of declaration: first the lock, then the mount, then
    // this folder. With the folder declared further down, it would be removed while something is
    // still mounted inside it.
    kovrin::testing::TempFolder folder;
    fs::path source;
    fs::path save;
    std::unique_ptr<kovrin::testing::ScratchMount> mount;
    std::unique_ptr<kovrin::testing::FileLockHolder> holder;
    std::vector<fs::path> immutable;
    // Not empty when the setup could not make its case on this machine; the test then skips the
    // row with this text instead of running it.
    QString skip;

    // A destructor's body runs before the members are destroyed, so the immutable attribute is off
    // by the time the folder is removed.
    ~Scene() {
        for (const auto& path : immutable) kovrin::testing::SetImmutable(path, false);
    }
    void Source() { source = folder.Write("text.txt", kSource); }
    // Needs save to be set already and to lie under the folder, because Write gets a path relative
    // to it: folder/small/text.html becomes small/text.html. In a row with a mount it must come
    // after Mount, or the new mount would hide the file.
    void OldSave() { folder.Write(save.lexically_relative(folder.Path()), kOldSave); }
    // Mounts a tmpfs of the given size over the save file's own folder, which is created first as
    // the mount point. On failure the reason is left in skip and false is returned, and the setup
    // must go no further.
    bool Mount(std::size_t bytes) {
        fs::create_directory(save.parent_path());
        mount = std::make_unique<kovrin::testing::ScratchMount>(save.parent_path(), bytes);
        if (!mount->Mounted()) skip = QString::fromStdString("no tmpfs can be mounted: " + mount->Reason());
        return mount->Mounted();
    }
};

// One case as plain data. The setup is only stored here and runs later, inside the test function,
// so building the table makes no files, locks or mounts.
struct WindowRow {
    std::function<void(Scene&)> setup;  // sets the source and save paths and makes the case
    // One answer for each entry in captions, in the same order.
    std::vector<Reply> replies;
    QStringList captions;              // the boxes the run shows, in order
    bool oldSaveKept;                  // an old save file at the save path must be unchanged afterwards
    // Rows that stop before this field get kDocument. It is compared only when the last caption is
    // kSucceeded.
    std::string document = kDocument;  // what a successful run writes
};

// Binds a Unix socket so that its file appears at the path, then closes the descriptor; the file
// stays behind, which is all the row needs. Returns false if the socket cannot be made, the path
// is too long or the bind fails.
bool MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& name = path.native();
    // The length is tested before the copy, and && stops there if the name does not fit. The
    // strict < keeps one byte of the zeroed sun_path as a terminator: with the 108 bytes Linux
    // has, a path may take 107.
    const bool made = fd >= 0 && name.size() < sizeof address.sun_path &&
                      (std::memcpy(address.sun_path, name.data(), name.size()),
                       ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    if (fd >= 0) ::close(fd);
    return made;
}

// Builds a path in memory only; none of its folders is created. Each round adds 201 bytes, a
// separator and 200 letters. With a PATH_MAX of 4096, a folder path of 20 bytes stands at 4040
// after 20 rounds and leaves the loop at 4241 after 21.
fs::path PastTheLimit(const fs::path& folder, const char* name) {
    fs::path path = folder;
    while (path.native().size() <= PATH_MAX) path /= std::string(200, 'd');
    return path / name;
}

QString Text(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// The content of a regular file; opening a FIFO or a device to read it would block or never end.
QByteArray Bytes(const fs::path& path) {
    // stat follows links, so a link to a regular file yields its target's content. A path that is
    // absent, dangling or special yields the marker, and comparing such a source before and after
    // the run compares two equal markers.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return QByteArrayLiteral("<not a file>");
    return QByteArray::fromStdString(kovrin::testing::ReadBytes(path));
}
// For expected content, so that both sides of QCOMPARE are a QByteArray. A std::string matches
// this overload exactly and is taken as content, not as a path.
QByteArray Bytes(const std::string& bytes) {
    return QByteArray::fromStdString(bytes);
}

}  // namespace

// Lets a row travel through QVariant, which addColumn and QFETCH rely on. The macro has to stand
// outside every namespace and after the complete type.
Q_DECLARE_METATYPE(WindowRow)

class WindowSurvivesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this slot by its _data suffix, calls it first and then runs the test slot once
    // for each row it added.
    void failedRunThenNextRunSucceeds_data();
    void failedRunThenNextRunSucceeds();
};

void WindowSurvivesTest::failedRunThenNextRunSucceeds_data() {
    QTest::addColumn<WindowRow>("row");
    // The number of answers follows from the save path: if something exists there, the overwrite
    // question comes before the outcome and two are needed, otherwise one.
    const std::vector<Reply> once{Reply::Return};
    const std::vector<Reply> twice{Reply::Return, Reply::Return};

    QTest::newRow("source held by another process")
        << WindowRow{[](Scene& s) {
                         s.Source();
                         s.save = s.folder / "text.html";
                         // The holder is stored in the scene so that the lock outlasts this lambda
                         // and is still held during the run.
                         s.holder = std::make_unique<kovrin::testing::FileLockHolder>(s.source);
                         if (!s.holder->Held()) s.skip = QStringLiteral("the source could not be locked");
                     },
                     once,
                     {kFileError},
                     false};
    QTest::newRow("save file held by another process")
        << WindowRow{[](Scene& s) {
                         s.Source();
                         s.save = s.folder / "text.html";
                         s.OldSave();
                         // The old file must exist before it can be locked; it is also what makes
                         // the overwrite question come first.
                         s.holder = std::make_unique<kovrin::testing::FileLockHolder>(s.save);
                         if (!s.holder->Held()) s.skip = QStringLiteral("the save file could not be locked");
                     },
                     twice,
                     {kOverwrite, kFileError},
                     true};
    QTest::newRow("the disk fills in a paragraph")
        << WindowRow{[](Scene& s) {
                         // Without a line break these 20000 bytes form one paragraph, far larger
                         // than the 4096 bytes left free below, so the space runs out in the
                         // middle of it.
                         s.source = s.folder.Write("text.txt", std::string(20000, 'x'));
                         s.save = s.folder / "small" / "text.html";
                         // A failed mount has already filled in skip, so returning is enough to
                         // have the row skipped.
                         if (!s.Mount(16 * 4096)) return;
                         s.OldSave();
                         // The filler comes after the old save file, which thus has its space
                         // already; what remains is all that a new page can use.
                         if (!kovrin::testing::FillLeaving(s.save.parent_path(), "filler", 4096))
                             s.skip = QStringLiteral("the tmpfs did not fill");
                     },
                     twice,
                     {kOverwrite, kFileError},
                     true};
    QTest::newRow("save folder on a read-only mount")
        << WindowRow{[](Scene& s) {
                         s.Source();
                         s.save = s.folder / "ro" / "text.html";
                         if (!s.Mount(16 * 4096)) return;
                         s.OldSave();
                         // Made read-only last, since the old save file could not be written
                         // afterwards.
                         if (!s.mount->MakeReadOnly()) s.skip = QString::fromStdString(s.mount->Reason());
                     },
                     twice,
                     {kOverwrite, kFileError},
                     true};
    QTest::newRow("save folder immutable")
        << WindowRow{[](Scene& s) {
                         s.Source();
                         s.save = s.folder / "locked" / "text.html";
                         fs::create_directory(s.save.parent_path());
                         // An immutable folder takes no new entries, so no save file can be made
                         // in it. The call returns an empty string on success and the reason
                         // otherwise.
                         const std::string reason = kovrin::testing::SetImmutable(s.save.parent_path(), true);
                         if (!reason.empty())
                             s.skip = QString::fromStdString("no immutable attribute: " + reason);
                         else
                             s.immutable.push_back(s.save.parent_path());
                     },
                     once,
                     {kFileError},
                     false};
    QTest::newRow("FIFO at the source") << WindowRow{[](Scene& s) {
                                                         // A plain open of a FIFO for reading waits for a
                                                         // writer, and there is none here. A run that did so
                                                         // would hang instead of showing its box.
                                                         s.source = s.folder / "fifo";
                                                         ::mkfifo(s.source.c_str(), 0644);
                                                         s.save = s.folder / "text.html";
                                                     },
                                                     once,
                                                     {kFileError},
                                                     false};
    QTest::newRow("socket at the source")
        << WindowRow{[](Scene& s) {
                         s.source = s.folder / "socket";
                         if (!MakeSocket(s.source)) s.skip = QStringLiteral("no socket could be made");
                         s.save = s.folder / "text.html";
                     },
                     once,
                     {kFileError},
                     false};
    QTest::newRow("/dev/zero at the source") << WindowRow{[](Scene& s) {
                                                              // Reading this device never comes to an end, so the
                                                              // run has to refuse it rather than read it through.
                                                              s.source = "/dev/zero";
                                                              s.save = s.folder / "text.html";
                                                          },
                                                          once,
                                                          {kFileError},
                                                          false};
    QTest::newRow("dangling symlink at the source")
        << WindowRow{[](Scene& s) {
                         s.source = s.folder / "link.txt";
                         // The link is there but its target is not, so the row expects the box for
                         // a missing source, not a file error.
                         fs::create_symlink(s.folder / "gone.txt", s.source);
                         s.save = s.folder / "text.html";
                     },
                     once,
                     {kSourceMissing},
                     false};
    QTest::newRow("FIFO at the save path") << WindowRow{[](Scene& s) {
                                                            s.Source();
                                                            s.save = s.folder / "fifo";
                                                            ::mkfifo(s.save.c_str(), 0644);
                                                        },
                                                        twice,
                                                        {kOverwrite, kFileError},
                                                        false};
    QTest::newRow("/dev/full at the save path") << WindowRow{[](Scene& s) {
                                                                 s.Source();
                                                                 s.save = "/dev/full";
                                                             },
                                                             twice,
                                                             {kOverwrite, kFileError},
                                                             false};
    QTest::newRow("dangling symlink at the save path: its target is written")
        << WindowRow{[](Scene& s) {
                         s.Source();
                         s.save = s.folder / "link.html";
                         // The target is absent, so no overwrite question is expected. The check
                         // after the run reads through the link and therefore sees the content of
                         // target.html.
                         fs::create_symlink(s.folder / "target.html", s.save);
                     },
                     once,
                     {kSucceeded},
                     false};
    QTest::newRow("spaces and a leading dash in the names")
        << WindowRow{[](Scene& s) {
                         s.source = s.folder.Write("-a  b .txt", kSource);
                         s.save = s.folder / "-a  b .html";
                     },
                     once,
                     {kSucceeded},
                     false};
    QTest::newRow("names of 255 bytes")
        << WindowRow{[](Scene& s) {
                         // 251 + 4 and 250 + 5 bytes both make 255, the longest single name that
                         // common Linux file systems accept.
                         s.source = s.folder.Write(std::string(251, 'n') + ".txt", kSource);
                         s.save = s.folder / (std::string(250, 's') + ".html");
                     },
                     once,
                     {kSucceeded},
                     false};
    QTest::newRow("save name of 256 bytes")
        << WindowRow{[](Scene& s) {
                         s.Source();
                         // 251 + 5 makes 256 bytes, one too many for a name. Nothing can exist
                         // under it, so the error comes without an overwrite question.
                         s.save = s.folder / (std::string(251, 's') + ".html");
                     },
                     once,
                     {kFileError},
                     false};
    QTest::newRow("source path past the system's limit")
        << WindowRow{[](Scene& s) {
                         // Each folder name in it is short enough by itself; the length of the
                         // whole path is what the system refuses.
                         s.source = PastTheLimit(s.folder.Path(), "text.txt");
                         s.save = s.folder / "text.html";
                     },
                     once,
                     {kSourceMissing},
                     false};
    QTest::newRow("save path past the system's limit")
        << WindowRow{[](Scene& s) {
                         s.Source();
                         s.save = PastTheLimit(s.folder.Path(), "text.html");
                     },
                     once,
                     {kFileError},
                     false};
    QTest::newRow("a source of only CR LF pairs") << WindowRow{
        [](Scene& s) {
            // Ten bytes, five empty lines and no text: the expected page has three paragraphs,
            // each holding a lone break, between the head and the tail.
            s.source = s.folder.Write("crlf.txt", "\r\n\r\n\r\n\r\n\r\n");
            s.save = s.folder / "crlf.html";
        },
        once,
        {kSucceeded},
        false,
        kovrin::testing::kDefaultHead +
            "<p>\r\n<br>\r\n</p>\r\n<p>\r\n<br>\r\n</p>\r\n<p>\r\n<br>\r\n</p>\r\n" + kovrin::testing::kTail};
}

void WindowSurvivesTest::failedRunThenNextRunSucceeds() {
    QFETCH(WindowRow, row);
    Scene scene;
    row.setup(scene);
    // QSKIP returns from the function, and the scene's destructor still releases whatever the
    // setup had taken hold of.
    if (!scene.skip.isEmpty()) QSKIP(qPrintable(scene.skip));
    const QByteArray sourceBefore = Bytes(scene.source);

    // Declared after the scene, so the window is gone before the mount and the folder are taken
    // away.
    WindowDriver w;
    auto* txtFile = w.Get<QLineEdit>(QStringLiteral("txtFile"));
    auto* txtSave = w.Get<QLineEdit>(QStringLiteral("txtSave"));
    auto* btnGo = w.Get<QPushButton>(QStringLiteral("btnGo"));
    txtFile->setText(Text(scene.source));
    txtSave->setText(Text(scene.save));
    {
        // The script must exist before the click, because the run and its modal boxes take place
        // inside mouseClick. The block ends this script before the second one is made.
        BoxScript script(row.replies);
        QTest::mouseClick(btnGo, Qt::LeftButton);
        QStringList captions;
        for (const auto& seen : script.Seen()) captions << seen.caption;
        // Comparing the whole lists checks number, order and titles at once, so an extra box fails
        // the row as much as an absent one.
        QCOMPARE(captions, row.captions);
    }
    QCOMPARE(Bytes(scene.source), sourceBefore);
    if (row.oldSaveKept) QCOMPARE(Bytes(scene.save), Bytes(kOldSave));
    // Success is read from the last caption. back() needs a list that is not empty, so each row
    // must name at least one box.
    if (row.captions.back() == kSucceeded) QCOMPARE(Bytes(scene.save), Bytes(row.document));
    // The next pair of files lies in a folder of its own, away from the scene's full, read-only or
    // immutable one, and the lock is given up here as well.
    scene.holder.reset();

    // The same window, a new pair of files: the run succeeds.
    QTemporaryDir next;
    QVERIFY(next.isValid());
    const fs::path nextDir = QFile::encodeName(next.path()).toStdString();
    {
        // The inner block closes the stream, which writes out its buffer, before the window reads
        // the file.
        std::ofstream out(nextDir / "next.txt", std::ios::binary);
        out << kSource;
    }
    // A failed run must leave the window shown and the button enabled; a disabled button would
    // ignore the second click.
    QVERIFY(w.Window().isVisible());
    QVERIFY(btnGo->isEnabled());
    txtFile->setText(Text(nextDir / "next.txt"));
    txtSave->setText(Text(nextDir / "next.html"));
    // One answer is enough: next.html does not exist yet, so no overwrite question is due.
    BoxScript script({Reply::Return});
    QTest::mouseClick(btnGo, Qt::LeftButton);
    // QCOMPARE returns on a mismatch, so the index below is not reached with an empty list. The
    // literal is a size_t because both sides must have the same type.
    QCOMPARE(script.Seen().size(), std::size_t{1});
    QCOMPARE(script.Seen()[0].caption, kSucceeded);
    QCOMPARE(Bytes(nextDir / "next.html"), Bytes(kDocument));
}

KOVRIN_UI_TEST_MAIN(WindowSurvivesTest)
#include "WindowSurvivesTest.moc"
