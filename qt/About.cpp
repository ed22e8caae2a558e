#include "qt/About.h"

#include "ui_About.h"

#include <algorithm>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

// Q_INIT_RESOURCE names the resource's registration at the global scope, so it is called there.
static void InitResources() {
    Q_INIT_RESOURCE(resources);
}

namespace kovrin::qt {

namespace {

QFont GothicAt(int pixels) {
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* owner)
    // A fixed dialog frame with a close box and nothing else in its title bar.
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TAboutBox>()) {
    // The icon is compiled into the static ui library, where the linker keeps its registration
    // only if something names it. Once named here it registers at start-up, for the main
    // window's icon as well.
    InitResources();
    ui->setupUi(this);

    // Pixel heights, not points, so the box looks the same whatever the screen reports as its
    // resolution; uic knows only point sizes.
    setFont(GothicAt(12));
    ui->ProductName->setFont(GothicAt(24));
    ui->Version->setFont(GothicAt(21));

    // The labels take the size of their text. The description was laid out for the Windows
    // face; a stand-in a pixel wider would push its last character onto a line of its own, so it
    // may use the panel's room to its right before it wraps, and then grows downwards.
    for (QLabel* label : {ui->ProductName, ui->Version, ui->Copyright}) label->adjustSize();
    QLabel& comments = *ui->Comments;
    const int room = ui->Panel1->contentsRect().right() - comments.x();
    comments.setWordWrap(false);
    const int oneLine = comments.sizeHint().width();
    comments.setWordWrap(true);
    const int width = std::clamp(oneLine, comments.width(), std::max(room, comments.width()));
    comments.resize(width, comments.heightForWidth(width));

    setFixedSize(298, 150);

    // Centred on the screen, not over the owner: an explicit place keeps QDialog from
    // moving the box over its parent when it shows.
    const QScreen* shownOn = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), shownOn->availableGeometry()));
}

TAboutBox::~TAboutBox() = default;

}  // namespace kovrin::qt
