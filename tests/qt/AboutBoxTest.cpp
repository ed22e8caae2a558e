/*
 * Checks the about box and the main window's button that opens it: icon, texts, places, fonts,
 * frame, focus and the ways of closing. The simpler tests build a TAboutBox without an owner and
 * look up its parts by object name, so those names are part of what is tested. Tests that need the
 * box running hand a callback to WhenModal before they call exec() or click the button, because
 * control comes back only after the box has closed. The callback inspects the box, closes it and
 * leaves its findings in local variables, which are checked afterwards.
 */
#include "qt/About.h"
#include "qt/KovrinMain.h"
#include "tests/qt/TestServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "qt/Application.h"
#include "tests/qt/WhenModal.h"

namespace {

using kovrin::testing::KeyTarget;
using kovrin::testing::WhenModal;

// qGray weighs red, green and blue by 11, 16 and 5 parts of 32, so pure red counts as dark (255 *
// 11 / 32 = 87) and yellow as light (215).
bool IsDark(QRgb pixel) {
    return qGray(pixel) < 128;
}

// Goes through all widgets of the process, hidden ones and those without a parent included, so a
// box that was closed but not deleted is still found.
QList<kovrin::qt::TAboutBox*> LivingBoxes() {
    QList<kovrin::qt::TAboutBox*> boxes;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<kovrin::qt::TAboutBox*>(widget)) boxes.append(box);
    return boxes;
}

// manyOpeningsLeaveNoBoxBehind casts the numbers 0 to 3 to these values, so a way added here also
// needs its modulus raised.
enum class Closing { OkClick, Enter, Escape, CloseBox };

// Meant to be called from a WhenModal callback, while the box is running. The result of the wait
// is ignored, and the chosen way is tried either way.
void CloseBy(Closing way, QWidget* box) {
    // Keys go where a user's would: to the focus of the active box.
    (void)QTest::qWaitForWindowActive(box);
    switch (way) {
        case Closing::OkClick:
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
            break;
        case Closing::Enter:
            QTest::keyClick(KeyTarget(box), Qt::Key_Return);
            break;
        case Closing::Escape:
            QTest::keyClick(KeyTarget(box), Qt::Key_Escape);
            break;
        case Closing::CloseBox:
            // Takes the same path as the button in the title bar: a close event, which QDialog
            // turns into a rejection.
            box->close();
            break;
    }
}

}  // namespace

// Lets Closing be stored in the QVariant behind a test table column. The macro has to stand at
// global scope, hence after the end of the unnamed namespace.
Q_DECLARE_METATYPE(Closing)

class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of their declaration. A slot ending in _data is not a
    // test itself: it fills the table for the slot of the same name, which then runs once per row.
    void iconIsTwoCutOffTagFragmentsIn16Colours();
    void programNameAndVersion();
    void captionAndTexts_data();
    void captionAndTexts();
    void fixedFrameWithCloseBoxOnly();
    void componentPlaces_data();
    void componentPlaces();
    void labelsShowTheirWholeText_data();
    void labelsShowTheirWholeText();
    void descriptionStaysOnOneLine();
    void panelIsBevelledInTheBoxColour();
    void fontsAreTheMainWindowGothic_data();
    void fontsAreTheMainWindowGothic();
    void iconDrawnAtItsOwnSizeInTheTopLeftCorner();
    void okButtonIsTheDefaultAndOnlyFocusStop();
    void centredOnTheScreenWhereverTheOwnerStands_data();
    void centredOnTheScreenWhereverTheOwnerStands();
    void closingResult_data();
    void closingResult();

    void aboutButtonDisabledWhileOpen_data();
    void aboutButtonDisabledWhileOpen();
    void manyOpeningsLeaveNoBoxBehind();
};

void AboutBoxTest::iconIsTwoCutOffTagFragmentsIn16Colours() {
    const QImage icon(QStringLiteral(":/MAINICON"));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(32, 32));
    // colorCount() is 0 for an image without a colour table, so without this check a true-colour
    // icon would pass the limit below.
    QVERIFY(icon.colorCount() > 0);
    QVERIFY(icon.colorCount() <= 16);

    // The picture has 32 * 32 = 1024 pixels, so the upper bound of 512 is one half of it.
    int dark = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) dark += IsDark(icon.pixel(x, y)) ? 1 : 0;
    // Black text on a white ground: the ground is the larger part, and the text is there.
    QVERIFY2(dark > 100 && dark < 512, qPrintable(QString::number(dark)));

    // The fragments run off every edge of the picture.
    bool top = false, bottom = false, left = false, right = false;
    // A single pass covers all four edges: i is the column in rows 0 and 31, and the row in
    // columns 0 and 31. One dark pixel is enough for an edge.
    for (int i = 0; i < 32; ++i) {
        top = top || IsDark(icon.pixel(i, 0));
        bottom = bottom || IsDark(icon.pixel(i, 31));
        left = left || IsDark(icon.pixel(0, i));
        right = right || IsDark(icon.pixel(31, i));
    }
    QVERIFY(top);
    QVERIFY(bottom);
    QVERIFY(left);
    QVERIFY(right);

    // Two lines of text with a white gap between them.
    bool blankRowInTheMiddle = false;
    // Only rows 12 to 21 are searched, so an empty row near the top or bottom cannot pass for the
    // gap. One row without a dark pixel is enough.
    for (int y = 12; y < 22; ++y) {
        bool blank = true;
        for (int x = 0; x < 32; ++x) blank = blank && !IsDark(icon.pixel(x, y));
        blankRowInTheMiddle = blankRowInTheMiddle || blank;
    }
    QVERIFY(blankRowInTheMiddle);
}

void AboutBoxTest::programNameAndVersion() {
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("KOVRIN"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0"));
    kovrin::qt::TAboutBox box(nullptr);
    // Ties the label to the application's version. The number itself is also written out above and
    // in captionAndTexts_data, so a new version has to be entered in both places.
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("Version"))->text(),
             QStringLiteral("Ver.") + QCoreApplication::applicationVersion());
}

void AboutBoxTest::captionAndTexts_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("product name") << QStringLiteral("ProductName") << QStringLiteral("Kovrin");
    QTest::newRow("version") << QStringLiteral("Version") << QStringLiteral("Ver.1.0");
    QTest::newRow("description") << QStringLiteral("Comments") << QStringLiteral("HTMLタグを追加します。");
}

// Only the label changes from row to row; the title, the object name, the button and the credit
// are checked again each time.
void AboutBoxTest::captionAndTexts() {
    QFETCH(QString, label);
    QFETCH(QString, text);
    kovrin::qt::TAboutBox box(nullptr);
    QCOMPARE(box.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(box.objectName(), QStringLiteral("AboutBox"));
    auto* shown = box.findChild<QLabel*>(label);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->text(), text);
    QCOMPARE(box.findChild<QPushButton*>(QStringLiteral("OKButton"))->text(), QStringLiteral("OK"));
    // Only two fragments of the credit are looked for, so the rest of its wording can change
    // without breaking this test.
    const QString credit = box.findChild<QLabel*>(QStringLiteral("Copyright"))->text();
    QVERIFY(credit.contains(QStringLiteral("Kovrin")));
    QVERIFY(credit.contains(QStringLiteral("20")));
}

void AboutBoxTest::fixedFrameWithCloseBoxOnly() {
    kovrin::qt::TAboutBox box(nullptr);
    const Qt::WindowFlags flags = box.windowFlags();
    // Compares the whole window type, because the type bits of a tool window include those of a
    // dialog and testFlag(Qt::Dialog) would accept it too.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!box.isSizeGripEnabled());

    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.size(), QSize(298, 150));
    QCOMPARE(box.minimumSize(), QSize(298, 150));
    QCOMPARE(box.maximumSize(), QSize(298, 150));
    // With equal minimum and maximum sizes Qt clamps any request, so asking for 400 x 300 has to
    // leave 298 x 150.
    box.resize(400, 300);
    QCOMPARE(box.size(), QSize(298, 150));
}

void AboutBoxTest::componentPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    // The labels take the size of their text, so only their corner is fixed (width 0 here).
    QTest::newRow("panel") << QStringLiteral("Panel1") << QStringLiteral("AboutBox") << QRect(8, 8, 281, 105);
    // The area is larger than the 32 x 32 picture; iconDrawnAtItsOwnSizeInTheTopLeftCorner checks
    // what fills the remainder.
    QTest::newRow("icon") << QStringLiteral("ProgramIcon") << QStringLiteral("Panel1")
                          << QRect(26, 10, 39, 39);
    QTest::newRow("product name") << QStringLiteral("ProductName") << QStringLiteral("Panel1")
                                  << QRect(80, 8, 0, 0);
    QTest::newRow("version") << QStringLiteral("Version") << QStringLiteral("Panel1") << QRect(104, 40, 0, 0);
    QTest::newRow("credit") << QStringLiteral("Copyright") << QStringLiteral("Panel1") << QRect(16, 64, 0, 0);
    QTest::newRow("description") << QStringLiteral("Comments") << QStringLiteral("Panel1")
                                 << QRect(144, 80, 0, 0);
    QTest::newRow("ok button") << QStringLiteral("OKButton") << QStringLiteral("AboutBox")
                               << QRect(111, 116, 75, 25);
}

void AboutBoxTest::componentPlaces() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    kovrin::qt::TAboutBox box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* widget = box.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    // pos() counts from the parent's corner, so a place means something only under the right
    // parent: the version at 104,40 in the panel stands at 112,48 in the box.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->pos(), place.topLeft());
    // A size of 0 in the row means that this side is not checked.
    if (place.width() > 0) QCOMPARE(widget->width(), place.width());
    if (place.height() > 0) QCOMPARE(widget->height(), place.height());
}

void AboutBoxTest::labelsShowTheirWholeText_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("product name") << QStringLiteral("ProductName");
    QTest::newRow("version") << QStringLiteral("Version");
    QTest::newRow("credit") << QStringLiteral("Copyright");
    QTest::newRow("description") << QStringLiteral("Comments");
}

void AboutBoxTest::labelsShowTheirWholeText() {
    QFETCH(QString, name);
    kovrin::qt::TAboutBox box(nullptr);
    auto* label = box.findChild<QLabel*>(name);
    QVERIFY(label != nullptr);
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        // Wrapped within its width, growing downwards to hold every line.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        // Measures the text a second time, independently of the label's own heightForWidth. The
        // height of 1000 only leaves room for the wrapped lines.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
        QVERIFY(needed.width() <= label->width());
        QVERIFY(label->height() >= needed.height());
    } else {
        // The message gives the actual and the needed width, since the outcome depends on the font
        // in use.
        QVERIFY2(
            label->width() >= metrics.horizontalAdvance(label->text()),
            qPrintable(
                QStringLiteral("%1 < %2").arg(label->width()).arg(metrics.horizontalAdvance(label->text()))));
        QVERIFY(label->height() >= metrics.height());
    }
    // Inside the panel from left to right.
    QVERIFY(label->geometry().right() < label->parentWidget()->width());
}

void AboutBoxTest::descriptionStaysOnOneLine() {
    // Short enough for the panel: a face a pixel wider than the Windows one must not break it.
    kovrin::qt::TAboutBox box(nullptr);
    auto* comments = box.findChild<QLabel*>(QStringLiteral("Comments"));
    QVERIFY(comments != nullptr);
    QVERIFY(comments->width() >= 124);
    // The height for the present width equals one line of the font only if nothing wraps; a second
    // line, or a margin above or below, would make it larger.
    QCOMPARE(comments->heightForWidth(comments->width()), comments->fontMetrics().height());
}

void AboutBoxTest::panelIsBevelledInTheBoxColour() {
    kovrin::qt::TAboutBox box(nullptr);
    auto* panel = box.findChild<QFrame*>(QStringLiteral("Panel1"));
    QVERIFY(panel != nullptr);
    // A lowered outer line around a raised inner one, as an etched frame draws it.
    QCOMPARE(panel->frameShape(), QFrame::Box);
    QCOMPARE(panel->frameShadow(), QFrame::Sunken);
    // A sunken box frame is 2 * lineWidth + midLineWidth wide, so a line width of 1 already gives
    // the 2 pixels that both lines need.
    QVERIFY(panel->frameWidth() >= 2);
    // With neither a filled background nor a style sheet the panel paints no ground of its own,
    // and the colour of the box shows through.
    QVERIFY(!panel->autoFillBackground());
    QVERIFY(panel->styleSheet().isEmpty());
}

void AboutBoxTest::fontsAreTheMainWindowGothic_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixels");
    QTest::newRow("box") << QStringLiteral("AboutBox") << 12;
    QTest::newRow("product name") << QStringLiteral("ProductName") << 24;
    QTest::newRow("version") << QStringLiteral("Version") << 21;
    QTest::newRow("credit") << QStringLiteral("Copyright") << 12;
    QTest::newRow("description") << QStringLiteral("Comments") << 12;
    QTest::newRow("ok button") << QStringLiteral("OKButton") << 12;
}

void AboutBoxTest::fontsAreTheMainWindowGothic() {
    QFETCH(QString, name);
    QFETCH(int, pixels);
    // The box is given the real main window as its owner, and that window's font family is the one
    // each part is compared with.
    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    kovrin::qt::TAboutBox box(&window);
    // findChild looks only at descendants, so the row for the box itself has to be picked out
    // here.
    QWidget* widget = name == box.objectName() ? &box : box.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->font().family(), window.font().family());
    // font() tells what was asked for, QFontInfo what the system found for it. On a machine
    // without this typeface the check above can pass while this one fails.
    QCOMPARE(QFontInfo(widget->font()).family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(QFontInfo(widget->font()).pixelSize(), pixels);
}

void AboutBoxTest::iconDrawnAtItsOwnSizeInTheTopLeftCorner() {
    kovrin::qt::TAboutBox box(nullptr);
    auto* icon = box.findChild<QLabel*>(QStringLiteral("ProgramIcon"));
    QVERIFY(icon != nullptr);
    // grab() renders the label without the box being shown. The expected 39 x 39 pixels hold at a
    // device pixel ratio of 1; a ratio of 2 would give 78 x 78.
    const QImage drawn = icon->grab().toImage();
    QCOMPARE(drawn.size(), QSize(39, 39));
    // The icon has a colour table, so it is converted to plain RGB before its pixels are set
    // against the drawn ones.
    const QImage picture = QImage(QStringLiteral(":/MAINICON")).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            QCOMPARE(QColor(drawn.pixel(x, y)).rgb(), QColor(picture.pixel(x, y)).rgb());
    // Beyond the picture the area shows the panel, unscaled and untouched.
    const QRgb ground = drawn.pixel(38, 38);
    // Row 35 and column 35 lie outside the picture, which ends at 31, but inside the area of 39,
    // so a picture stretched to fill the area would reach them. The corner pixel at 38,38 serves
    // as the reference for the panel's colour.
    for (int i = 0; i < 39; ++i) {
        QCOMPARE(drawn.pixel(i, 35), ground);
        QCOMPARE(drawn.pixel(35, i), ground);
    }
}

void AboutBoxTest::okButtonIsTheDefaultAndOnlyFocusStop() {
    kovrin::qt::TAboutBox box(nullptr);
    auto* ok = box.findChild<QPushButton*>(QStringLiteral("OKButton"));
    QVERIFY(ok != nullptr);
    QVERIFY(ok->isDefault());
    QCOMPARE(box.findChildren<QAbstractButton*>().size(), 1);  // no cancel button
    for (QWidget* widget : box.findChildren<QWidget*>())
        if (widget != ok) QVERIFY2(widget->focusPolicy() == Qt::NoFocus, qPrintable(widget->objectName()));

    // Findings are stored and checked only after exec() has returned: a failed QVERIFY inside the
    // callback would leave just the callback, before it closes the box, and exec() would go on
    // waiting.
    bool activated = false;
    QWidget* focusAtOpening = nullptr;
    QWidget* focusAfterTab = nullptr;
    WhenModal([&](QWidget* modal) {
        activated = QTest::qWaitForWindowActive(modal);
        focusAtOpening = modal->focusWidget();
        // Tab moves to the next focus stop and wraps around at the end, so with a single stop the
        // focus must come back to the same button.
        QTest::keyClick(KeyTarget(modal), Qt::Key_Tab);
        focusAfterTab = modal->focusWidget();
        modal->close();
    });
    box.exec();
    QVERIFY(activated);
    QCOMPARE(focusAtOpening, ok);
    QCOMPARE(focusAfterTab, ok);
}

void AboutBoxTest::centredOnTheScreenWhereverTheOwnerStands_data() {
    QTest::addColumn<QPoint>("ownerAt");
    QTest::newRow("top left") << QPoint(0, 0);
    QTest::newRow("where the main window starts") << QPoint(193, 107);
    QTest::newRow("bottom right") << QPoint(500, 400);
}

void AboutBoxTest::centredOnTheScreenWhereverTheOwnerStands() {
    QFETCH(QPoint, ownerAt);
    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    window.move(ownerAt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QRect shownAt;
    // Handed over before exec(), which does not return until this callback has closed the box.
    WhenModal([&](QWidget* modal) {
        shownAt = modal->geometry();
        modal->close();
    });
    kovrin::qt::TAboutBox box(&window);
    box.exec();
    const QRect screen = window.screen()->availableGeometry();
    QCOMPARE(shownAt.size(), QSize(298, 150));
    // Allows one pixel in total over both axes, because centres are rounded down. On a screen 1365
    // wide the centre is 682, while a box of 298 placed at 533 has its centre at 681.
    QVERIFY2((shownAt.center() - screen.center()).manhattanLength() <= 1,
             qPrintable(QStringLiteral("box at %1,%2").arg(shownAt.x()).arg(shownAt.y())));
}

void AboutBoxTest::closingResult_data() {
    QTest::addColumn<Closing>("way");
    QTest::addColumn<int>("result");
    QTest::newRow("OK clicked") << Closing::OkClick << int(QDialog::Accepted);
    // The key reaches the OK button because it is the default button and holds the focus.
    QTest::newRow("Enter presses OK") << Closing::Enter << int(QDialog::Accepted);
    QTest::newRow("Escape") << Closing::Escape << int(QDialog::Rejected);
    QTest::newRow("close box") << Closing::CloseBox << int(QDialog::Rejected);
}

void AboutBoxTest::closingResult() {
    QFETCH(Closing, way);
    QFETCH(int, result);
    kovrin::qt::TAboutBox box(nullptr);
    bool wasModal = false;
    WhenModal([&](QWidget* modal) {
        // Makes sure that the modal widget is this very box and that it blocks the whole
        // application, not just an owner window.
        wasModal = modal == &box && box.windowModality() == Qt::ApplicationModal;
        CloseBy(way, modal);
    });
    QCOMPARE(box.exec(), result);
    QVERIFY(wasModal);
    // The box lives on the stack here, so closing may only hide it; deletion after closing is
    // tested through the main window's button.
    QVERIFY(!box.isVisible());
}

// Uses the same table so that each way of closing is tried through the button too. The result
// column is filled but not fetched.
void AboutBoxTest::aboutButtonDisabledWhileOpen_data() {
    closingResult_data();
}

void AboutBoxTest::aboutButtonDisabledWhileOpen() {
    QFETCH(Closing, way);
    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* about = window.findChild<QPushButton*>(QStringLiteral("btnAbout"));
    QVERIFY(about != nullptr);
    QVERIFY(about->isEnabled());

    // QPointer becomes null when its widget is destroyed, so it can be asked about the box after
    // the click, when a plain pointer might dangle.
    QPointer<QWidget> shown;
    // This flag and the next start at the value that fails, so the test cannot pass if the
    // callback never ran.
    bool enabledWhileOpen = true;
    bool ownedByTheWindow = false;
    WhenModal([&](QWidget* modal) {
        shown = modal;
        enabledWhileOpen = about->isEnabled();
        ownedByTheWindow =
            qobject_cast<kovrin::qt::TAboutBox*>(modal) != nullptr && modal->parentWidget() == &window;
        CloseBy(way, modal);
    });
    // The checks below count on the click returning only after the box has been opened and closed
    // again.
    QTest::mouseClick(about, Qt::LeftButton);

    QVERIFY(ownedByTheWindow);
    QVERIFY(!enabledWhileOpen);
    QVERIFY(about->isEnabled());
    QCOMPARE(window.focusWidget(), about);  // not on the quit button, where Enter would end the program
    QVERIFY2(shown.isNull(), "the box outlived its showing");
    // Covers any other box as well, not just the one the callback was given.
    QVERIFY(LivingBoxes().isEmpty());
}

void AboutBoxTest::manyOpeningsLeaveNoBoxBehind() {
    kovrin::qt::TfrmKovrin window(kovrin::testing::WindowServices());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* about = window.findChild<QPushButton*>(QStringLiteral("btnAbout"));
    QVERIFY(about != nullptr);

    // Twenty openings go through the four ways of closing in turn, five times each, in one main
    // window.
    for (int opening = 0; opening < 20; ++opening) {
        int boxesWhileOpen = 0;
        WhenModal([&](QWidget* modal) {
            boxesWhileOpen = int(LivingBoxes().size());
            CloseBy(static_cast<Closing>(opening % 4), modal);
        });
        QTest::mouseClick(about, Qt::LeftButton);
        // A box left over from an earlier opening would raise this count to two.
        QCOMPARE(boxesWhileOpen, 1);
        QVERIFY(LivingBoxes().isEmpty());
        QVERIFY(about->isEnabled());
    }
}

// Written out instead of using QTEST_MAIN, which would create a plain QApplication.
int main(int argc, char** argv) {
    // The program's own application object: its window font, style and icon.
    kovrin::qt::KovrinApplication application(argc, argv);
    AboutBoxTest test;
    // qExec returns 0 only if no test failed, so the exit code of the process reports the outcome.
    return QTest::qExec(&test, argc, argv);
}
#include "AboutBoxTest.moc"
