/*
 * Runs the start-up routine in a child process, KOVRIN_STARTUP_PROBE, because some endings
 * terminate the whole process and would take the test down with them. Each test passes the probe a
 * way to end as its first argument, then judges the exit code and the lines it prints. Status 3
 * means the routine returned to the probe's main(), while 0 means the process ended inside it.
 * endings() compares the whole output in order, and commandLine() picks out the two lines that
 * describe the window.
 */
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void endings_data();
    void endings();
    void commandLine_data();
    void commandLine();
};

void StartupTest::endings_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");  // the child's whole output, in order

    // No "start-up returned" line and no close event: the process exits from inside the routine.
    // The buffered line still arrives, which shows that the exit flushed the standard output.
    QTest::newRow("the quit button ends the process at once with status 0, through exit handlers")
        << QStringLiteral("quit") << 0
        << QStringList{QStringLiteral("buffered before start-up"), QStringLiteral("window shown"),
                       QStringLiteral("exit handlers ran")};
    // The 0 is the routine's result, printed by the probe; the process itself ends with the
    // probe's own 3.
    QTest::newRow("closing the window ends the loop and the routine returns 0")
        << QStringLiteral("close") << 3
        << QStringList{QStringLiteral("buffered before start-up"), QStringLiteral("window shown"),
                       QStringLiteral("window close event"), QStringLiteral("start-up returned 0"),
                       QStringLiteral("exit handlers ran")};
    // The icon and button values are printed as integers, so %1 becomes 3 for Critical and %2
    // becomes 1024 for Ok. The missing "window shown" line is the proof that the window never
    // appeared.
    QTest::newRow("an exception in start-up is shown, the window never shows, the routine returns 0")
        << QStringLiteral("throw") << 3
        << QStringList{QStringLiteral("buffered before start-up"),
                       QStringLiteral("box caption [KOVRIN] text [起動に失敗しました] icon %1 buttons %2")
                           .arg(int(QMessageBox::Critical))
                           .arg(int(QMessageBox::Ok)),
                       QStringLiteral("start-up returned 0"), QStringLiteral("exit handlers ran")};
}

void StartupTest::endings() {
    QFETCH(QString, way);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);

    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(KOVRIN_STARTUP_PROBE), {way});
    // One minute at most, so a child stuck in its event loop fails the test instead of hanging it.
    QVERIFY(child.waitForFinished(60000));
    // Checked first, as the exit code has no meaning after a crash.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), exitCode);
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // The last line ends in a newline, which would otherwise add an empty entry to the list.
    QCOMPARE(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);
}

// Rows whose file and save columns are empty expect both boxes to stay empty.
void StartupTest::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");  // "@" stands for the child's working folder
    QTest::addColumn<QString>("file");           // the path boxes as the window shows them
    QTest::addColumn<QString>("save");

    const QString folder = QStringLiteral("@/");
    QTest::newRow("none: the boxes empty") << QStringList{} << QString() << QString();
    QTest::newRow("a file, as Open with passes it")
        << QStringList{folder + QStringLiteral("議事録.txt")} << folder + QStringLiteral("議事録.txt")
        << folder + QStringLiteral("議事録.html");
    // Whatever the extension, the save name swaps it for .html, and neither file has to exist.
    QTest::newRow("a file that does not exist, as the dialog accepts it")
        << QStringList{folder + QStringLiteral("まだない.memo")} << folder + QStringLiteral("まだない.memo")
        << folder + QStringLiteral("まだない.html");
    QTest::newRow("a relative name, taken in the working folder")
        << QStringList{QStringLiteral("議事録.txt")} << folder + QStringLiteral("議事録.txt")
        << folder + QStringLiteral("議事録.html");
    // Only the last extension is replaced, and the blank before the dot stays: " a [b] .txt" gives
    // " a [b] .html".
    QTest::newRow("a file named with blanks and brackets, whole")
        << QStringList{folder + QStringLiteral(" a [b] .txt")} << folder + QStringLiteral(" a [b] .txt")
        << folder + QStringLiteral(" a [b] .html");
    // The trailing -reverse must not act either; commandLine() expects the direction to remain
    // left to right.
    QTest::newRow("arguments after the file ignored")
        << QStringList{folder + QStringLiteral("議事録.txt"), QStringLiteral("other.txt"),
                       QStringLiteral("-reverse")}
        << folder + QStringLiteral("議事録.txt") << folder + QStringLiteral("議事録.html");
    QTest::newRow("an option first: nothing taken, the file after it ignored")
        << QStringList{QStringLiteral("--"), folder + QStringLiteral("議事録.txt")} << QString() << QString();
    QTest::newRow("an empty argument names no file") << QStringList{QString()} << QString() << QString();
    QTest::newRow("Qt's -reverse") << QStringList{QStringLiteral("-reverse")} << QString() << QString();
    QTest::newRow("Qt's -qwindowtitle")
        << QStringList{QStringLiteral("-qwindowtitle"), QStringLiteral("別の題")} << QString() << QString();
    QTest::newRow("Qt's -qwindowgeometry")
        << QStringList{QStringLiteral("-qwindowgeometry"), QStringLiteral("300x200+10+20")} << QString()
        << QString();
    // commandLine() really creates red.qss, so an option that got through would show up in the
    // reported style sheet.
    QTest::newRow("Qt's -stylesheet")
        << QStringList{QStringLiteral("-stylesheet"), folder + QStringLiteral("red.qss")} << QString()
        << QString();
    QTest::newRow("Qt's -stylesheet= and a file after it")
        << QStringList{QStringLiteral("-stylesheet=") + folder + QStringLiteral("red.qss"),
                       folder + QStringLiteral("議事録.txt")}
        << QString() << QString();
}

void StartupTest::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, save);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    // Created for every row, although only the -stylesheet rows name it.
    QFile sheet(work.filePath(QStringLiteral("red.qss")));
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.write("QWidget { background: red; }\n");
    sheet.close();
    QFile source(work.filePath(QStringLiteral("議事録.txt")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();
    // The temporary path may lead through a symbolic link, while a process sees its working folder
    // resolved. The canonical form makes the expected paths match in the relative-name row.
    const QString folder = QDir(work.path()).canonicalPath();
    arguments.replaceInStrings(QStringLiteral("@"), folder);

    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setWorkingDirectory(folder);
    child.start(QStringLiteral(KOVRIN_STARTUP_PROBE), QStringList{QStringLiteral("report")} + arguments);
    QVERIFY(child.waitForFinished(60000));
    // The report way closes the window, so the routine returns and the probe ends with its own
    // status.
    QCOMPARE(child.exitCode(), 3);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    file.replace(QStringLiteral("@"), folder);
    save.replace(QStringLiteral("@"), folder);
    // Comparing the filtered list with a list of one also fails if the line is missing or printed
    // twice.
    QCOMPARE(lines.filter(QStringLiteral("file [")),
             QStringList{QStringLiteral("file [%1] save [%2]").arg(file, save)});
    // The window as every start shows it: none of Qt's options reached it.
    QCOMPARE(lines.filter(QStringLiteral("caption [")),
             QStringList{QStringLiteral("caption [KOVRIN - メイン] place 193,107 direction %1 style sheet []")
                             .arg(int(Qt::LeftToRight))});
}

// No GUI application is needed here, since the window lives in the child process.
QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
