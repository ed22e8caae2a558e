/*
 * Drives the program's main window with mouse, keyboard and changes made by the program, and
 * compares what it then shows with fixed expectations. Each test builds its own WindowDriver, so
 * no row inherits state from another. Most tests are tables: a row names controls or lists steps
 * such as "click:chkTitle", the driver plays the steps, and small helpers turn the window's state
 * into lists of names or one line of text to compare. Controls are found by object name, so
 * renaming one in the window breaks its rows here. The last test swaps in a file chooser that
 * throws, to follow an exception from a handler to the error box.
 */
#include "qt/KovrinMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QtTest>

#include <optional>
#include <stdexcept>
#include <string>

#include "qt/DialogService.h"
#include "tests/qt/BoxScript.h"
#include "tests/qt/TestMain.h"
#include "tests/qt/WindowDriver.h"

using kovrin::testing::BoxScript;
using kovrin::testing::Reply;
using kovrin::testing::WindowDriver;

namespace {

// The order carries meaning. Ticked() walks this list, so the expected ticks in the tables are
// written in the same order, and stateJustAfterStart takes the first six as the boxes that start
// ticked. A new box put among those six would change that check.
const QStringList kCheckBoxes = {
    QStringLiteral("chkTagHeader"), QStringLiteral("chkTitle"), QStringLiteral("chkCharCode"),
    QStringLiteral("chkCss"),       QStringLiteral("chkTagP"),  QStringLiteral("chkTagBr"),
    QStringLiteral("chkEscape"),    QStringLiteral("chkLinks"), QStringLiteral("chkRuby")};

// The controls whose enabled state follows the ticks of others.
const QStringList kDependants = {QStringLiteral("chkTitle"),    QStringLiteral("txtTitle"),
                                 QStringLiteral("chkCharCode"), QStringLiteral("rgrpCharCode"),
                                 QStringLiteral("chkCss"),      QStringLiteral("txtCss")};

// Skipping empty parts makes "" an empty list. Otherwise it would be a list of one empty string,
// and the rows that expect no enabled control could not match.
QStringList Names(const char* spaced) {
    return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Tries the kinds of control in turn, and the first cast that succeeds decides. A control of
// another kind gives a null string, which compares equal to the "" of a row without text.
QString TextOf(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    // A button shows "&&" as "&" (one "&" would mark its access key).
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    return {};
}

// Gives the names in the order of kCheckBoxes, not in the order they were clicked, so a row's
// steps may come in any order without changing how its result is written.
QStringList Ticked(const WindowDriver& w) {
    QStringList ticked;
    for (const QString& name : kCheckBoxes)
        if (w.Get<QCheckBox>(name)->isChecked()) ticked << name;
    return ticked;
}

// isEnabled() is also false when a parent is disabled, so this reports whether the user can really
// use the control, whichever way the window turned it off.
QStringList EnabledDependants(const WindowDriver& w) {
    QStringList enabled;
    for (const QString& name : kDependants)
        if (w.Get(name)->isEnabled()) enabled << name;
    return enabled;
}

// The window's boxes with a file dialog that throws, then chooses a path.
class ThrowingChooser final : public kovrin::qt::DialogService {
public:
    explicit ThrowingChooser(bool standardException) : standardException_(standardException) {}

    // Answers at once without opening anything, so a question from the window cannot hold up the
    // test.
    kovrin::Answer ShowBox(const kovrin::form::Box&) override { return kovrin::Answer::Ok; }

    std::optional<QString> ChooseFile(QFileDialog&) override {
        // The count goes up before the comparison, so the first call sees 1 and throws, and the
        // second sees 2 and returns the path. The count is raised even when the call throws.
        if (++calls_ == 1) {
            if (standardException_) throw std::runtime_error("ダイアログを開けません");
            throw 42;
        }
        return QStringLiteral("/data/memo.txt");
    }

private:
    // Picks what the first call throws: true gives a std::runtime_error with a message, false an
    // int, which has no message to show and is not caught as std::exception.
    bool standardException_;
    int calls_ = 0;
};

}  // namespace

// QtTest runs the private slots in the order they are declared. Where a slot has a partner with
// "_data" added to its name, that one fills the table first and the slot then runs once for each
// row.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void stateJustAfterStart();
    void windowFrameAndFont();
    void controlPlaces_data();
    void controlPlaces();
    void textsShowWhole_data();
    void textsShowWhole();
    void hintsOnTitleAndStyleSheetOnly();
    void enablingRules_data();
    void enablingRules();
    void optionsReachTheRunEnabledOrNot_data();
    void optionsReachTheRunEnabledOrNot();
    void tabOrder_data();
    void tabOrder();
    void exceptionFromAHandlerIsShownAndTheWindowGoesOn_data();
    void exceptionFromAHandlerIsShownAndTheWindowGoesOn();
};

void MainWindowTest::stateJustAfterStart() {
    WindowDriver w;
    // All but the text's rewriting, which starts off.
    QCOMPARE(Ticked(w), kCheckBoxes.mid(0, 6));
    // findChildren goes down through all levels, so the controls inside the group boxes are
    // covered as well as the window's direct children.
    for (QWidget* control : w.Window().findChildren<QWidget*>()) {
        if (control->window() != &w.Window()) continue;  // the open-file dialog's own controls
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    }
    for (const char* name : {"txtFile", "txtSave", "txtTitle", "txtCss"})
        QCOMPARE(w.Get<QLineEdit>(QString::fromUtf8(name))->text(), QString());
    QVERIFY(w.Get<QRadioButton>(QStringLiteral("rbIso2022jp"))->isChecked());
    // Typing can start at once in the first edit box. Keyboard focus exists only in an active
    // window, so this also depends on the driver having activated it.
    QCOMPARE(WindowDriver::FocusName(), QStringLiteral("txtFile"));

    // The options read from an untouched window have to agree with the ticks checked above: six
    // flags on, the first encoding, and two empty texts.
    const kovrin::ConversionOptions options = w.Window().ReadOptions();
    QVERIFY(options.tagP && options.tagBr && options.tagHeader && options.title && options.charCode &&
            options.css);
    QCOMPARE(options.charCodeIndex, 0);
    QCOMPARE(options.titleText, std::string());
    QCOMPARE(options.cssHref, std::string());
}

void MainWindowTest::windowFrameAndFont() {
    WindowDriver w;
    QWidget& window = w.Window();
    QCOMPARE(window.windowTitle(), QStringLiteral("KOVRIN - メイン"));
    // For a top-level window pos() is the corner of the frame, while size() on the next line
    // leaves the frame out.
    QCOMPARE(window.pos(), QPoint(193, 107));
    QCOMPARE(window.size(), QSize(545, 275));
    // An ordinary resizable frame, its controls at fixed places whatever its size.
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // A bigger window must not move the button. Its rectangle ends at 456 + 81 = 537 and 232 + 25
    // = 257, still inside the first size of 545 by 275, and is the same as in controlPlaces_data.
    window.resize(700, 400);
    QCOMPARE(w.Get(QStringLiteral("btnGo"))->geometry(), QRect(456, 232, 81, 25));
    QVERIFY(window.findChildren<QMenuBar*>().isEmpty());
    QVERIFY(window.findChildren<QStatusBar*>().isEmpty());
    // The program's icon, for the window and the application alike.
    const QImage icon(QStringLiteral(":/MAINICON"));
    QCOMPARE(icon.size(), QSize(32, 32));
    // Both sides of the comparison are brought to RGB32, so that a difference in storage format or
    // alpha channel between the icon and the resource image does not count as a different picture.
    const auto pixels = [](const QIcon& i) {
        return i.pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32);
    };
    QCOMPARE(pixels(window.windowIcon()), icon.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(pixels(QApplication::windowIcon()), icon.convertToFormat(QImage::Format_RGB32));

    // font() gives the family that was asked for, which holds whether or not the face is
    // installed. The face really used is checked further down with QFontInfo.
    QCOMPARE(window.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(window.font().pixelSize(), 12);
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic")))
        QSKIP("the proportional IPA Gothic face is not installed");
    // QFontInfo resolves the request to an installed face, so this shows that the substitute for
    // the requested family is IPAPGothic. It comes after the skip because the answer depends on
    // the machine's fonts.
    const QFontInfo shown(w.Get(QStringLiteral("lblFile"))->font());
    QCOMPARE(shown.family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(shown.pixelSize(), 12);
}

// Places are relative to the named parent, not to the window. chkTitle at (32, 40) in grpKovrin,
// which itself stands at (8, 56), is therefore at (40, 96) in the window. Moving a group moves its
// controls without changing their rows.
void MainWindowTest::controlPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");

    const auto row = [](const char* name, const char* parent, QRect place, const char* text) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(parent) << place
                            << QString::fromUtf8(text);
    };
    row("lblFile", "frmKovrin", {16, 12, 65, 12}, "対象ファイル");
    row("txtFile", "frmKovrin", {88, 8, 361, 20}, "");
    row("btnFile", "frmKovrin", {456, 6, 73, 25}, "参照...");
    row("lblSave", "frmKovrin", {16, 36, 65, 12}, "保存ファイル");
    row("txtSave", "frmKovrin", {88, 32, 361, 20}, "");
    row("grpKovrin", "frmKovrin", {8, 56, 529, 169}, "追加タグ設定");
    row("chkTagHeader", "grpKovrin", {8, 16, 137, 17}, "<html></html>で囲む");
    row("chkTitle", "grpKovrin", {32, 40, 105, 17}, "タイトルをつける");
    row("txtTitle", "grpKovrin", {144, 38, 377, 20}, "");
    row("chkCharCode", "grpKovrin", {32, 72, 105, 17}, "文字コード指定");
    // Grown to the right for utf-8, to the right edge of the edit boxes above and below it.
    row("rgrpCharCode", "grpKovrin", {144, 64, 377, 33}, "");
    row("chkCss", "grpKovrin", {32, 104, 97, 17}, "スタイルシート");
    row("txtCss", "grpKovrin", {144, 102, 377, 20}, "");
    row("chkTagP", "grpKovrin", {8, 128, 169, 17}, "段落を<p></p>で囲む");
    row("chkTagBr", "grpKovrin", {8, 144, 169, 17}, "改行を<br>にする");
    // The text's rewriting, in the room right of the paragraph and line break boxes.
    row("chkEscape", "grpKovrin", {184, 128, 161, 17}, "< > & を文字として表示");
    row("chkLinks", "grpKovrin", {184, 144, 161, 17}, "URL をリンクにする");
    row("chkRuby", "grpKovrin", {352, 128, 169, 17}, "ルビ《》を <ruby> にする");
    row("btnQuit", "frmKovrin", {8, 232, 89, 25}, "終了");
    row("btnAbout", "frmKovrin", {392, 240, 57, 17}, "About...");
    row("btnGo", "frmKovrin", {456, 232, 81, 25}, "実行");
    // The radio group's items side by side in the order of their index: three equal columns, then
    // utf-8 in the room left up to the group's frame.
    row("rbIso2022jp", "rgrpCharCode", {8, 13, 103, 16}, "iso-2022-jp");
    // Each column starts where the one before it ends: 8 + 103 = 111, 111 + 103 = 214, 214 + 103 =
    // 317. The 52 pixels of utf-8 then end at 369, which is 8 short of the group's width of 377,
    // the same margin as on the left.
    row("rbShiftJis", "rgrpCharCode", {111, 13, 103, 16}, "shift_jis");
    row("rbEucJp", "rgrpCharCode", {214, 13, 103, 16}, "euc-jp");
    row("rbUtf8", "rgrpCharCode", {317, 13, 52, 16}, "utf-8");
}

void MainWindowTest::controlPlaces() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, text);

    WindowDriver w;
    const QWidget* control = w.Get(name);
    QVERIFY(control != nullptr);
    // Checked before the geometry, because the expected rectangle means something only inside the
    // right parent.
    QCOMPARE(control->parentWidget()->objectName(), parent);
    if (qobject_cast<const QCheckBox*>(control) != nullptr ||
        qobject_cast<const QRadioButton*>(control) != nullptr) {
        // A box may grow to the right to show its whole text in a wider stand-in face.
        QCOMPARE(control->geometry().topLeft(), place.topLeft());
        QCOMPARE(control->height(), place.height());
        // The width may exceed the table's by at most 8 pixels: chkTitle with 105 passes from 105
        // to 113. Its corner and height must match exactly, so growth cannot push it out of line.
        QVERIFY(control->width() >= place.width());
        QVERIFY2(control->width() <= place.width() + 8, qPrintable(QString::number(control->width())));
    } else {
        QCOMPARE(control->geometry(), place);
    }
    QCOMPARE(TextOf(control), text);
    // isVisible() is true only if the parents are shown too, so this also needs the driver to have
    // shown the window.
    QVERIFY(control->isVisible());
}

void MainWindowTest::textsShowWhole_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"lblFile", "lblSave", "btnFile", "chkTagHeader", "chkTitle", "chkCharCode", "chkCss", "chkTagP",
          "chkTagBr", "chkEscape", "chkLinks", "chkRuby", "rbIso2022jp", "rbShiftJis", "rbEucJp", "rbUtf8",
          "btnQuit", "btnAbout", "btnGo"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void MainWindowTest::textsShowWhole() {
    QFETCH(QString, name);
    // With a Latin face and fixed-width kana the Japanese labels are cut off at these widths.
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic")))
        QSKIP("the proportional IPA Gothic face is not installed");
    WindowDriver w;
    const QWidget* control = w.Get(name);
    // The room the style leaves for the text: a box or circle and its spacing go first.
    const QStyle* style = control->style();
    // Starts from the whole width. A label keeps all of it; the branches below take off what the
    // style draws beside or around the text of the other kinds.
    int room = control->width();
    if (qobject_cast<const QCheckBox*>(control) != nullptr) {
        room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control) +
                style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
    } else if (qobject_cast<const QRadioButton*>(control) != nullptr) {
        room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, control) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, control);
    } else if (qobject_cast<const QPushButton*>(control) != nullptr) {
        // The frame is drawn on the left and on the right, so its width counts twice.
        room -= 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
    }
    // Measures the text as it is shown: TextOf has already turned "&&" into "&", so chkEscape is
    // not charged for a character that is never drawn.
    const int needed = control->fontMetrics().horizontalAdvance(TextOf(control));
    QVERIFY2(needed <= room,
             qPrintable(QStringLiteral("%1 needs %2 of %3 pixels").arg(name).arg(needed).arg(room)));
    // Every glyph comes from a face that has it: no boxes in place of characters.
    const QFontMetrics metrics = control->fontMetrics();
    for (const QChar c : TextOf(control)) QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

void MainWindowTest::hintsOnTitleAndStyleSheetOnly() {
    WindowDriver w;
    for (const QWidget* control : w.Window().findChildren<QWidget*>()) {
        // A dialog kept as a child of the window is found by findChildren too, but its controls
        // belong to another top-level window and may have hints of their own.
        if (control->window() != &w.Window()) continue;
        const QString hint = control->toolTip();
        if (control->objectName() == QStringLiteral("txtTitle")) {
            QCOMPARE(hint, QStringLiteral("ここにページタイトルを入力します。"));
        } else if (control->objectName() == QStringLiteral("txtCss")) {
            QCOMPARE(hint, QStringLiteral("ここにスタイルシートのhrefを入力します。"));
        } else {
            // The message names the control, since the loop covers many of them and an
            // empty-or-not check alone would not tell which one has a stray hint.
            QVERIFY2(hint.isEmpty(), qPrintable(control->objectName()));
        }
    }
}

// The steps start from a new window, where the six boxes of the header, its options, paragraphs
// and line breaks are ticked; a click on one of them therefore unticks it. The names in the last
// two columns must follow the order of kDependants and kCheckBoxes, because the lists are compared
// item by item.
void MainWindowTest::enablingRules_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("enabled");  // which of the six dependants end up enabled
    QTest::addColumn<QStringList>("ticked");

    const auto row = [](const char* name, const QStringList& steps, const char* enabled, const char* ticked) {
        QTest::newRow(name) << steps << Names(enabled) << Names(ticked);
    };
    // The rule behind the rows: the three option boxes are enabled while the header box is ticked,
    // and what belongs to an option box needs both the header box and that option box ticked.
    const char* all = "chkTitle txtTitle chkCharCode rgrpCharCode chkCss txtCss";
    const char* allTicked = "chkTagHeader chkTitle chkCharCode chkCss chkTagP chkTagBr";
    row("header unticked disables all six, ticks stay", {QStringLiteral("click:chkTagHeader")}, "",
        "chkTitle chkCharCode chkCss chkTagP chkTagBr");
    row("header ticked again enables all six",
        {QStringLiteral("click:chkTagHeader"), QStringLiteral("click:chkTagHeader")}, all, allTicked);
    row("title unticked disables its box only", {QStringLiteral("click:chkTitle")},
        "chkTitle chkCharCode rgrpCharCode chkCss txtCss",
        "chkTagHeader chkCharCode chkCss chkTagP chkTagBr");
    row("encoding unticked disables the radio group only", {QStringLiteral("click:chkCharCode")},
        "chkTitle txtTitle chkCharCode chkCss txtCss", "chkTagHeader chkTitle chkCss chkTagP chkTagBr");
    row("style sheet unticked disables its box only", {QStringLiteral("click:chkCss")},
        "chkTitle txtTitle chkCharCode rgrpCharCode chkCss",
        "chkTagHeader chkTitle chkCharCode chkTagP chkTagBr");
    // Follows the rule through a round trip. The title box is unticked, the header click disables
    // all six, and the second header click brings back five. txtTitle must stay out, so ticking
    // the header cannot simply enable everything under it.
    row("title unticked, header off and on: title box stays disabled",
        {QStringLiteral("click:chkTitle"), QStringLiteral("click:chkTagHeader"),
         QStringLiteral("click:chkTagHeader")},
        "chkTitle chkCharCode rgrpCharCode chkCss txtCss",
        "chkTagHeader chkCharCode chkCss chkTagP chkTagBr");
    row("encoding unticked, header off and on: radio group stays disabled",
        {QStringLiteral("click:chkCharCode"), QStringLiteral("click:chkTagHeader"),
         QStringLiteral("click:chkTagHeader")},
        "chkTitle txtTitle chkCharCode chkCss txtCss", "chkTagHeader chkTitle chkCss chkTagP chkTagBr");
    row("style sheet unticked, header off and on: its box stays disabled",
        {QStringLiteral("click:chkCss"), QStringLiteral("click:chkTagHeader"),
         QStringLiteral("click:chkTagHeader")},
        "chkTitle txtTitle chkCharCode rgrpCharCode chkCss",
        "chkTagHeader chkTitle chkCharCode chkTagP chkTagBr");
    // With no option ticked, the header brings back just the boxes themselves, so that the user
    // can tick them again.
    row("all three unticked, header off and on: only the three boxes come back",
        {QStringLiteral("click:chkTitle"), QStringLiteral("click:chkCharCode"),
         QStringLiteral("click:chkCss"), QStringLiteral("click:chkTagHeader"),
         QStringLiteral("click:chkTagHeader")},
        "chkTitle chkCharCode chkCss", "chkTagHeader chkTagP chkTagBr");
    row("space bar on the header box runs the rule", {QStringLiteral("space:chkTagHeader")}, "",
        "chkTitle chkCharCode chkCss chkTagP chkTagBr");
    row("space bar on the encoding box runs the rule", {QStringLiteral("space:chkCharCode")},
        "chkTitle txtTitle chkCharCode chkCss txtCss", "chkTagHeader chkTitle chkCss chkTagP chkTagBr");
    // The rule has to follow the change of state and not the click, because Qt's clicked signal is
    // not sent when code sets a box.
    row("header unticked by the program runs the rule", {QStringLiteral("set:chkTagHeader=0")}, "",
        "chkTitle chkCharCode chkCss chkTagP chkTagBr");
    // Ticking the title while the header is off must look at the header too. The tick itself is
    // kept, which is why chkTitle is in the last column while the enabled list is empty.
    row("title ticked by the program while the header is off: its box stays disabled",
        {QStringLiteral("click:chkTagHeader"), QStringLiteral("set:chkTitle=0"),
         QStringLiteral("set:chkTitle=1")},
        "", "chkTitle chkCharCode chkCss chkTagP chkTagBr");
    row("paragraph and line break boxes have no dependants",
        {QStringLiteral("click:chkTagP"), QStringLiteral("click:chkTagBr")}, all,
        "chkTagHeader chkTitle chkCharCode chkCss");
    row("the text's rewriting boxes have no dependants",
        {QStringLiteral("click:chkEscape"), QStringLiteral("click:chkLinks"),
         QStringLiteral("click:chkRuby")},
        all, "chkTagHeader chkTitle chkCharCode chkCss chkTagP chkTagBr chkEscape chkLinks chkRuby");
    row("header unticked with the rewriting boxes ticked: they stay as they are",
        {QStringLiteral("click:chkEscape"), QStringLiteral("click:chkRuby"),
         QStringLiteral("click:chkTagHeader")},
        "", "chkTitle chkCharCode chkCss chkTagP chkTagBr chkEscape chkRuby");
}

void MainWindowTest::enablingRules() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, ticked);

    WindowDriver w;
    // Fills the controls before the row's own steps run, while they are still enabled and can take
    // input. The checks at the end then show that disabling did not clear or reset them.
    w.Do({QStringLiteral("type:txtTitle=題名"), QStringLiteral("type:txtCss=style.css"),
          QStringLiteral("click:rbEucJp")});
    w.Do(steps);

    QCOMPARE(EnabledDependants(w), enabled);
    QCOMPARE(Ticked(w), ticked);
    // These twelve have no rule that turns them off, so they must be enabled after every row, the
    // ones with the header unticked included.
    for (const char* always : {"txtFile", "btnFile", "txtSave", "chkTagHeader", "chkTagP", "chkTagBr",
                               "chkEscape", "chkLinks", "chkRuby", "btnGo", "btnAbout", "btnQuit"})
        QVERIFY2(w.Get(QString::fromUtf8(always))->isEnabled(), always);
    // The rules set the enabled state and nothing else: a disabled control keeps what it holds.
    QCOMPARE(w.Get<QLineEdit>(QStringLiteral("txtTitle"))->text(), QStringLiteral("題名"));
    QCOMPARE(w.Get<QLineEdit>(QStringLiteral("txtCss"))->text(), QStringLiteral("style.css"));
    QVERIFY(w.Get<QRadioButton>(QStringLiteral("rbEucJp"))->isChecked());
}

// The window hands over what its controls hold and does not weigh one against another. With the
// header off, the title flag and its text still come through as set, so whoever reads the options
// cannot take a set title flag to mean that the header is on too.
void MainWindowTest::optionsReachTheRunEnabledOrNot_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");  // the nine values, as the test writes them below

    const auto row = [](const char* name, const QStringList& steps, const char* expected) {
        QTest::newRow(name) << steps << QString::fromUtf8(expected);
    };
    // Each flag by its name, "!" in front when it is off; the selected item after "=".
    row("defaults", {}, "P Br Header Title[] CharCode=0 Css[]");
    row("header off: ticked but disabled options still copied as set",
        {QStringLiteral("type:txtTitle=Notes"), QStringLiteral("type:txtCss=a.css"),
         QStringLiteral("click:chkTagHeader")},
        "P Br !Header Title[Notes] CharCode=0 Css[a.css]");
    row("title unticked keeps its disabled text",
        {QStringLiteral("type:txtTitle=Notes"), QStringLiteral("click:chkTitle")},
        "P Br Header !Title[Notes] CharCode=0 Css[]");
    // The encoding is chosen first, since unticking chkCharCode disables the radio group and a
    // disabled button takes no click. The index stays at 1 although its flag is off.
    row("encoding unticked keeps its disabled selection",
        {QStringLiteral("click:rbShiftJis"), QStringLiteral("click:chkCharCode")},
        "P Br Header Title[] !CharCode=1 Css[]");
    row("style sheet unticked keeps its disabled text",
        {QStringLiteral("type:txtCss=a.css"), QStringLiteral("click:chkCss")},
        "P Br Header Title[] CharCode=0 !Css[a.css]");
    // The index follows the order of the radio buttons from left to right, counted from 0 for
    // iso-2022-jp.
    row("shift_jis is item 1", {QStringLiteral("click:rbShiftJis")}, "P Br Header Title[] CharCode=1 Css[]");
    row("euc-jp is item 2", {QStringLiteral("click:rbEucJp")}, "P Br Header Title[] CharCode=2 Css[]");
    row("utf-8 is item 3", {QStringLiteral("click:rbUtf8")}, "P Br Header Title[] CharCode=3 Css[]");
    // The click gives the button the focus, and the arrow key then both moves the focus and
    // selects the neighbour, so the index goes from 0 to 1.
    row("arrow key moves the selection",
        {QStringLiteral("click:rbIso2022jp"), QStringLiteral("right:rbIso2022jp")},
        "P Br Header Title[] CharCode=1 Css[]");
    row("arrow key moves the selection from euc-jp to utf-8",
        {QStringLiteral("click:rbEucJp"), QStringLiteral("right:rbEucJp")},
        "P Br Header Title[] CharCode=3 Css[]");
    row("paragraphs and line breaks off", {QStringLiteral("click:chkTagP"), QStringLiteral("click:chkTagBr")},
        "!P !Br Header Title[] CharCode=0 Css[]");
    // With the usual limit the edit box would cut the 40000 characters to 32767 and the two
    // strings would differ. The pointer from qPrintable is valid until the end of this statement,
    // and row has copied the text by then.
    row("a pasted text longer than Qt's usual limit of 32767 characters is kept whole",
        {QStringLiteral("paste:txtCss=") + QString(40000, QLatin1Char('x'))},
        qPrintable(
            QStringLiteral("P Br Header Title[] CharCode=0 Css[%1]").arg(QString(40000, QLatin1Char('x')))));
    // Nothing is trimmed on the way: " a " arrives with both of its blanks, and the square
    // brackets in the expected text make them visible.
    row("blanks around the texts are kept",
        {QStringLiteral("type:txtTitle= a "), QStringLiteral("type:txtCss= b ")},
        "P Br Header Title[ a ] CharCode=0 Css[ b ]");
}

void MainWindowTest::optionsReachTheRunEnabledOrNot() {
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    WindowDriver w;
    w.Do(steps);
    const kovrin::ConversionOptions o = w.Window().ReadOptions();
    const auto flag = [](bool on, const char* name) {
        return (on ? QString() : QStringLiteral("!")) + QString::fromUtf8(name);
    };
    // The order and punctuation here are the format of the "expected" column, so a change to
    // either has to be made in the rows as well. With the encoding unticked and shift_jis
    // selected, the fifth part becomes "!CharCode=1".
    const QStringList text = {
        flag(o.tagP, "P"),
        flag(o.tagBr, "Br"),
        flag(o.tagHeader, "Header"),
        flag(o.title, "Title") + QLatin1Char('[') + QString::fromStdString(o.titleText) + QLatin1Char(']'),
        flag(o.charCode, "CharCode") + QLatin1Char('=') + QString::number(o.charCodeIndex),
        flag(o.css, "Css") + QLatin1Char('[') + QString::fromStdString(o.cssHref) + QLatin1Char(']'),
    };
    QCOMPARE(text.join(QLatin1Char(' ')), expected);
}

// A row lists the controls that get the focus after each key press. The start itself is not
// listed, so the number of names is also the number of presses.
void MainWindowTest::tabOrder_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("forwards");
    QTest::addColumn<QStringList>("expected");

    const auto row = [](const char* name, const QStringList& steps, const char* start, bool forwards,
                        const char* expected) {
        QTest::newRow(name) << steps << QString::fromUtf8(start) << forwards << Names(expected);
    };
    // The radio group counts as one place, the selected button, which is why only rbIso2022jp
    // appears. The eighteenth press comes back to txtFile and closes the ring.
    row("Tab through all eighteen places and round to the start", {}, "txtFile", true,
        "btnFile txtSave chkTagHeader chkTitle txtTitle chkCharCode rbIso2022jp chkCss txtCss chkTagP "
        "chkTagBr chkEscape chkLinks chkRuby btnGo btnAbout btnQuit txtFile");
    row("Shift+Tab through all eighteen places backwards", {}, "txtFile", false,
        "btnQuit btnAbout btnGo chkRuby chkLinks chkEscape chkTagBr chkTagP txtCss chkCss rbIso2022jp "
        "chkCharCode "
        "txtTitle chkTitle chkTagHeader txtSave btnFile txtFile");
    // Disabled controls take no focus, so the six places from chkTitle to txtCss drop out and one
    // press leads from chkTagHeader to chkTagP.
    row("header unticked: from the header box straight to the paragraph box",
        {QStringLiteral("set:chkTagHeader=0")}, "chkTagHeader", true, "chkTagP chkTagBr");
    row("header unticked: back from the paragraph box to the header box",
        {QStringLiteral("set:chkTagHeader=0")}, "chkTagP", false, "chkTagHeader txtSave");
    row("title unticked: its box is passed over", {QStringLiteral("set:chkTitle=0")}, "chkTitle", true,
        "chkCharCode rbIso2022jp");
    row("encoding unticked: the radio group is passed over", {QStringLiteral("set:chkCharCode=0")},
        "txtTitle", true, "chkCharCode chkCss");
    // A selection made by the program moves no focus, so the group's place in the order has to
    // follow the selected button and not the one that last had the focus.
    row("into the group at shift_jis selected by the program", {QStringLiteral("set:rbShiftJis=1")},
        "chkCharCode", true, "rbShiftJis chkCss");
    row("back into the group at shift_jis selected by the program", {QStringLiteral("set:rbShiftJis=1")},
        "chkCss", false, "rbShiftJis chkCharCode");
    // The arrow keys go from iso-2022-jp to shift_jis and on to euc-jp. The two clicks on
    // chkCharCode then disable the group and enable it again, leaving the tick as it was, and the
    // selection must survive this.
    row("into the group at euc-jp selected with the arrow keys",
        {QStringLiteral("click:rbIso2022jp"), QStringLiteral("right:rbIso2022jp"),
         QStringLiteral("right:rbShiftJis"), QStringLiteral("click:chkCharCode"),
         QStringLiteral("click:chkCharCode")},
        "chkCharCode", true, "rbEucJp chkCss");
    row("into the group at utf-8 selected with the arrow keys",
        {QStringLiteral("click:rbEucJp"), QStringLiteral("right:rbEucJp"),
         QStringLiteral("click:chkCharCode"), QStringLiteral("click:chkCharCode")},
        "chkCharCode", true, "rbUtf8 chkCss");
    row("back into the group at utf-8 selected by the program", {QStringLiteral("set:rbUtf8=1")}, "chkCss",
        false, "rbUtf8 chkCharCode");
}

void MainWindowTest::tabOrder() {
    QFETCH(QStringList, steps);
    QFETCH(QString, start);
    QFETCH(bool, forwards);
    QFETCH(QStringList, expected);

    WindowDriver w;
    // The steps come before setFocus because clicks and arrow keys move the focus themselves.
    w.Do(steps);
    w.Get(start)->setFocus(Qt::TabFocusReason);
    // Stops here if the start could not take the focus, for instance because the steps disabled
    // it; otherwise the list below would be off from its first name.
    QCOMPARE(WindowDriver::FocusName(), start);
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (forwards) {
            // The key goes to the control that has the focus now, not to the start, so each press
            // continues from where the last one led.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
            // set.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        }
        visited << WindowDriver::FocusName();
    }
    QCOMPARE(visited, expected);
}

// The rows cross two kinds of exception with two ways into the handler. A std::exception has a
// text of its own to show; anything else falls back to the general sentence.
void MainWindowTest::exceptionFromAHandlerIsShownAndTheWindowGoesOn_data() {
    QTest::addColumn<bool>("standardException");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QString>("message");
    const QString what = QStringLiteral("ダイアログを開けません");
    const QString general = QStringLiteral("予期しないエラーが発生しました。");
    QTest::newRow("button clicked, a standard exception shows its message") << true << true << what;
    QTest::newRow("button clicked, anything else shows a general message") << false << true << general;
    QTest::newRow("handler called from the event queue, a standard exception") << true << false << what;
    QTest::newRow("handler called from the event queue, anything else") << false << false << general;
}

void MainWindowTest::exceptionFromAHandlerIsShownAndTheWindowGoesOn() {
    QFETCH(bool, standardException);
    QFETCH(bool, byMouse);
    QFETCH(QString, message);
#if defined(__SANITIZE_ADDRESS__)
    // Qt's widget library is built without exception support: an exception that unwinds
    // through its mouse handling leaves a few bytes of the event behind, which the leak
    // checker reports. The rows through the event queue cover the same catch.
    if (byMouse) QSKIP("an exception through Qt's widget code leaks the event's data");
#endif

    WindowDriver w(std::make_unique<ThrowingChooser>(standardException));
    auto* btnFile = w.Get<QPushButton>(QStringLiteral("btnFile"));
    {
        // Set up before the handler runs, since the error box waits for its Return key. The inner
        // block ends the script before the button is used again, when no box is expected.
        BoxScript boxes({Reply::Return});
        if (byMouse) {
            // Expected on the mouse route only, so it is announced only there: QtTest fails a test
            // whose announced message never appears.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("not accepted by receiving widget")));
            QTest::mouseClick(btnFile, Qt::LeftButton);
            // The exception passes through the button's own mouse handling, and the button must
            // not be left looking pressed afterwards.
            QVERIFY(!btnFile->isDown());
        } else {
            // A queued call waits in the window's event queue instead of running here, so the
            // exception leaves the handler through event delivery and not through this test or the
            // button's click code.
            QMetaObject::invokeMethod(&w.Window(), &kovrin::qt::TfrmKovrin::btnFileClick,
                                      Qt::QueuedConnection);
            // Delivers the waiting call at once, limited to this window and to queued calls, so
            // other pending events are left alone.
            QCoreApplication::sendPostedEvents(&w.Window(), QEvent::MetaCall);
        }
        // One exception gives exactly one box; the size is checked before front(), which needs at
        // least one entry.
        QCOMPARE(boxes.Seen().size(), std::size_t{1});
        const kovrin::testing::BoxSeen& box = boxes.Seen().front();
        QCOMPARE(box.caption, QStringLiteral("KOVRIN"));
        QCOMPARE(box.text, message);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.modality, Qt::ApplicationModal);
    }
    // The chooser threw before it returned a path, so nothing may have reached the edit box.
    QCOMPARE(w.Get<QLineEdit>(QStringLiteral("txtFile"))->text(), QString());

    // The loop went on: the same button works the next time.
    w.Reactivate();
    // This is the chooser's second call, the one that returns "/data/memo.txt".
    QTest::mouseClick(btnFile, Qt::LeftButton);
    QCOMPARE(w.Get<QLineEdit>(QStringLiteral("txtFile"))->text(), QStringLiteral("/data/memo.txt"));
    // The save path is derived from the chosen file by changing its ending, memo.txt to memo.html,
    // so the handler ran through to its end this time.
    QCOMPARE(w.Get<QLineEdit>(QStringLiteral("txtSave"))->text(), QStringLiteral("/data/memo.html"));
}

// The test class has Q_OBJECT and is defined in a source file, not a header, so the code moc
// generates for it has to be included below, after the class.
KOVRIN_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
