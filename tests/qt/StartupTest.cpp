#include <QMessageBox>
#include <QProcess>
#include <QtTest>

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void endings_data();
    void endings();
};

void StartupTest::endings_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");  // the child's whole output, in order

    QTest::newRow("the quit button ends the process at once with status 0, through exit handlers")
        << QStringLiteral("quit") << 0
        << QStringList{QStringLiteral("buffered before start-up"), QStringLiteral("window shown"),
                       QStringLiteral("exit handlers ran")};
    QTest::newRow("closing the window ends the loop and the routine returns 0")
        << QStringLiteral("close") << 3
        << QStringList{QStringLiteral("buffered before start-up"), QStringLiteral("window shown"),
                       QStringLiteral("window close event"), QStringLiteral("start-up returned 0"),
                       QStringLiteral("exit handlers ran")};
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
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), exitCode);
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QCOMPARE(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);
}

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
