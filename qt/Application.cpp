#include "qt/Application.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <exception>
#include <string_view>

#include "messages/Messages.h"
#include "qt/TextBytes.h"

namespace kovrin::qt {

namespace {

QString FamilyOfWindows() {
    return QStringLiteral("ＭＳ Ｐゴシック");
}

}  // namespace

KovrinApplication::KovrinApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The name, not the display name: X11 appends a display name to every window caption.
    setApplicationName(QStringLiteral("KOVRIN"));
    setApplicationVersion(QStringLiteral("1.0"));
    // The menu entry's name: the desktop shows its icon for the windows.
    setDesktopFileName(QStringLiteral("io.github.kovrin.kovrin"));

    // Qt's own words (the open-file dialog, the standard buttons of the boxes, the edit boxes'
    // menu) in Japanese like the rest of the window, whatever language the user's session has.
    // Without the translation installed they stay in English.
    auto* japanese = new QTranslator(this);
    if (japanese->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(japanese);
    }

    // The windows ask for their Windows face by its own (full-width) name. Where it is missing,
    // a proportional Japanese Gothic of the same pixel height stands in; without one, Qt takes a
    // Latin face with fixed-width kana and the labels no longer fit. This must be in place before
    // any font is matched.
    QFont::insertSubstitutions(FamilyOfWindows(), {QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"),
                                                   QStringLiteral("Noto Sans CJK JP")});
    QFont font(FamilyOfWindows());
    font.setPixelSize(12);
    setFont(font);

    // The built-in Windows style draws group boxes with their title in the frame line, which
    // the fixed places of the controls assume.
    setStyle(QStringLiteral("Windows"));
    setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
}

bool KovrinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(WidgetText(std::string_view(error.what())));
    } catch (...) {
        ShowErrorBox(WidgetText(messages::kUnexpectedError));
    }
    return false;
}

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace kovrin::qt
