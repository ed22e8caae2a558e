#include "qt/KovrinMain.h"

// The form's generated setup names its parameter after the form, as the global window is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_KovrinMain.h"
#pragma GCC diagnostic pop

#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "engine/ConversionRun.h"
#include "engine/SavePath.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "qt/About.h"
#include "qt/DialogService.h"
#include "qt/TextBytes.h"

TfrmKovrin* frmKovrin = nullptr;

namespace {

constexpr const char* kBadFileName = "指定したファイル名が正しくありませんでした。";
constexpr const char* kBadFileNameCaption = "KOVRIN - エラー";
const QString kTextFiles = QStringLiteral("テキスト(*.txt)");
const QString kAllFiles = QStringLiteral("すべてのファイル(*.*)");

bool CarriesLocalFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// The file a drag brings, if the window takes it: one local file that is not a folder, as the
// dialog gives one file at a time and never a folder. The file is only read, so it is taken as a
// copy; accepting a move would have the file manager remove it.
std::optional<QString> FileOfDrag(const QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction) || !CarriesLocalFiles(event.mimeData()))
        return std::nullopt;
    const QList<QUrl> urls = event.mimeData()->urls();
    if (urls.size() != 1) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir()) return std::nullopt;
    return path;
}

// Accepts or refuses the drag; the file it brings when accepted.
std::optional<QString> AnswerDrag(QDropEvent* event) {
    std::optional<QString> file = FileOfDrag(*event);
    if (file) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    return file;
}

}  // namespace

TfrmKovrin::TfrmKovrin(QWidget* owner) : TfrmKovrin(owner, nullptr) {}

TfrmKovrin::TfrmKovrin(QWidget* owner, std::unique_ptr<kovrin::qt::DialogService> dialogService)
    : QWidget(owner, Qt::Window),
      ui(std::make_unique<Ui::TfrmKovrin>()),
      OpenDialogKovrin(new QFileDialog(this)),
      dialogs(std::move(dialogService)) {
    ui->setupUi(this);
    if (!dialogs) dialogs = std::make_unique<kovrin::qt::QtDialogService>(this);

    // A pixel height, not points: the places and sizes of the controls are pixels too.
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    move(193, 107);
    WidenToShowWholeText();

    OpenDialogKovrin->setObjectName(QStringLiteral("OpenDialogKovrin"));
    OpenDialogKovrin->setAcceptMode(QFileDialog::AcceptOpen);
    // Any name is accepted, also one of a file that does not exist yet.
    OpenDialogKovrin->setFileMode(QFileDialog::AnyFile);
    OpenDialogKovrin->setNameFilters({kTextFiles, kAllFiles});
    connect(OpenDialogKovrin, &QFileDialog::filterSelected, this, &TfrmKovrin::MatchEveryNameUnderAllFiles);

    setAcceptDrops(true);

    // The run reads the selected item's index: 0 iso-2022-jp, 1 shift_jis, 2 euc-jp, -1 none.
    ui->rgrpCharCodeItems->setId(ui->rbIso2022jp, 0);
    ui->rgrpCharCodeItems->setId(ui->rbShiftJis, 1);
    ui->rgrpCharCodeItems->setId(ui->rbEucJp, 2);

    // Qt's edit boxes stop at 32767 characters unless told otherwise; these take any text.
    for (QLineEdit* edit : {ui->txtFile, ui->txtSave, ui->txtTitle, ui->txtCss}) {
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->installEventFilter(this);
    }

    connect(ui->btnGo, &QPushButton::clicked, this, &TfrmKovrin::btnGoClick);
    connect(ui->btnFile, &QPushButton::clicked, this, &TfrmKovrin::btnFileClick);
    connect(ui->btnQuit, &QPushButton::clicked, this, &TfrmKovrin::btnQuitClick);
    connect(ui->btnAbout, &QPushButton::clicked, this, &TfrmKovrin::btnAboutClick);
    // toggled, not clicked: the rules must also follow a tick set by the program.
    connect(ui->chkTagHeader, &QCheckBox::toggled, this, &TfrmKovrin::chkTagHeaderClick);
    connect(ui->chkTitle, &QCheckBox::toggled, this, &TfrmKovrin::chkTitleClick);
    connect(ui->chkCharCode, &QCheckBox::toggled, this, &TfrmKovrin::chkCharCodeClick);
    connect(ui->chkCss, &QCheckBox::toggled, this, &TfrmKovrin::chkCssClick);
    connect(ui->rgrpCharCodeItems, &QButtonGroup::buttonToggled, this,
            &TfrmKovrin::KeepTabStopOnSelectedCharCode);

    ui->txtFile->clear();
    ui->txtSave->clear();
    ui->chkTagHeader->setChecked(true);
    const bool header = ui->chkTagHeader->isChecked();
    ui->chkTitle->setEnabled(header);
    ui->chkTitle->setChecked(header);
    ui->txtTitle->setEnabled(ui->chkTitle->isChecked());
    ui->txtTitle->clear();
    ui->chkCharCode->setEnabled(header);
    ui->chkCharCode->setChecked(header);
    ui->rgrpCharCode->setEnabled(header);
    ui->rbIso2022jp->setChecked(true);
    ui->chkCss->setEnabled(header);
    ui->chkCss->setChecked(header);
    ui->txtCss->setEnabled(ui->chkCss->isChecked());
    ui->txtCss->clear();
    ui->chkTagP->setChecked(true);
    ui->chkTagBr->setChecked(true);
    InitTabOrder();

    ui->txtFile->setFocus();
}

TfrmKovrin::~TfrmKovrin() = default;

kovrin::ConversionOptions TfrmKovrin::ReadOptions() const {
    kovrin::ConversionOptions options;
    options.tagP = ui->chkTagP->isChecked();
    options.tagBr = ui->chkTagBr->isChecked();
    options.tagHeader = ui->chkTagHeader->isChecked();
    options.title = ui->chkTitle->isChecked();
    options.titleText = ui->txtTitle->text().toStdString();
    options.charCode = ui->chkCharCode->isChecked();
    options.charCodeIndex = ui->rgrpCharCodeItems->checkedId();
    options.css = ui->chkCss->isChecked();
    options.cssHref = ui->txtCss->text().toStdString();
    return options;
}

void TfrmKovrin::btnGoClick() {
    const kovrin::ConversionOptions options = ReadOptions();
    const std::unique_ptr<kovrin::FileService> files = kovrin::platform::MakeFileService();
    const kovrin::RunEnd end =
        kovrin::RunConversion(kovrin::qt::PathFromText(ui->txtFile->text()),
                              kovrin::qt::PathFromText(ui->txtSave->text()), options, *dialogs, *files,
                              kovrin::platform::SystemTextEncoder());
    if (end == kovrin::RunEnd::Succeeded) ui->btnQuit->setFocus();
}

void TfrmKovrin::btnFileClick() {
    QFileDialog& dialog = *OpenDialogKovrin;
    // A cancelled opening must leave the folder and file type of the last choice for the next.
    const QUrl folder = dialog.directoryUrl();
    const QString fileType = dialog.selectedNameFilter();
    const std::optional<QString> chosen = dialogs->ChooseFile(dialog);
    if (!chosen) {
        dialog.setDirectoryUrl(folder);
        dialog.selectNameFilter(fileType);
        MatchEveryNameUnderAllFiles();
        return;
    }
    TakeSourceFile(*chosen);
}

void TfrmKovrin::TakeSourceFile(const QString& path) {
    OpenDialogKovrin->selectFile(path);
    try {
        ui->txtFile->setText(path);
        const std::filesystem::path save = kovrin::ProposeSavePath(kovrin::qt::PathFromText(path));
        ui->txtSave->setText(kovrin::qt::TextFromPath(save));
    } catch (...) {
        dialogs->Show(kBadFileName, kBadFileNameCaption, kovrin::Buttons::Ok);
    }
}

void TfrmKovrin::dragEnterEvent(QDragEnterEvent* event) {
    AnswerDrag(event);
}

void TfrmKovrin::dragMoveEvent(QDragMoveEvent* event) {
    AnswerDrag(event);
}

void TfrmKovrin::dropEvent(QDropEvent* event) {
    if (const std::optional<QString> file = AnswerDrag(event)) TakeSourceFile(*file);
}

bool TfrmKovrin::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    // Text, and a link from a browser, still go into the box they are dropped on.
    auto* drag = static_cast<QDropEvent*>(event);
    if (!CarriesLocalFiles(drag->mimeData())) return false;
    if (type == QEvent::Drop) {
        dropEvent(drag);
    } else {
        AnswerDrag(drag);
    }
    return true;
}

void TfrmKovrin::chkTagHeaderClick() {
    const bool header = ui->chkTagHeader->isChecked();
    ui->chkTitle->setEnabled(header);
    ui->txtTitle->setEnabled(header && ui->chkTitle->isChecked());
    ui->chkCharCode->setEnabled(header);
    ui->rgrpCharCode->setEnabled(header && ui->chkCharCode->isChecked());
    ui->chkCss->setEnabled(header);
    ui->txtCss->setEnabled(header && ui->chkCss->isChecked());
}

void TfrmKovrin::chkTitleClick() {
    ui->txtTitle->setEnabled(ui->chkTagHeader->isChecked() && ui->chkTitle->isChecked());
}

void TfrmKovrin::chkCharCodeClick() {
    ui->rgrpCharCode->setEnabled(ui->chkTagHeader->isChecked() && ui->chkCharCode->isChecked());
}

void TfrmKovrin::chkCssClick() {
    ui->txtCss->setEnabled(ui->chkTagHeader->isChecked() && ui->chkCss->isChecked());
}

void TfrmKovrin::btnQuitClick() {
    // At once, without closing the window: exit handlers run and buffered output is flushed.
    std::exit(0);
}

void TfrmKovrin::btnAboutClick() {
    // A new box for each showing, owned by this window, destroyed before the button comes back.
    auto box = std::make_unique<TAboutBox>(this);
    ui->btnAbout->setEnabled(false);
    box->exec();
    box.reset();
    ui->btnAbout->setEnabled(true);
    // Disabling the button moved the focus on, to the quit button; bring it back, so a second
    // Enter does not end the program.
    ui->btnAbout->setFocus();
}

void TfrmKovrin::InitTabOrder() {
    QWidget* const order[] = {
        ui->txtFile,     ui->btnFile,     ui->txtSave,    ui->chkTagHeader, ui->chkTitle, ui->txtTitle,
        ui->chkCharCode, ui->rbIso2022jp, ui->rbShiftJis, ui->rbEucJp,      ui->chkCss,   ui->txtCss,
        ui->chkTagP,     ui->chkTagBr,    ui->btnGo,      ui->btnAbout,     ui->btnQuit,
    };
    for (QWidget* control : order) {
        if (qobject_cast<QRadioButton*>(control) == nullptr) control->setFocusPolicy(Qt::StrongFocus);
    }
    for (std::size_t place = 1; place < std::size(order); ++place) {
        QWidget::setTabOrder(order[place - 1], order[place]);
    }
    KeepTabStopOnSelectedCharCode();
}

void TfrmKovrin::WidenToShowWholeText() {
    // The places were laid out for the Windows face; a stand-in Gothic may run a few pixels
    // wider, and a check box's text would lose its last character. Such a box grows to the right
    // just enough, into the empty space its row has there.
    for (QAbstractButton* box : findChildren<QAbstractButton*>()) {
        QStyle::PixelMetric indicator = QStyle::PM_IndicatorWidth;
        QStyle::PixelMetric spacing = QStyle::PM_CheckBoxLabelSpacing;
        if (qobject_cast<QRadioButton*>(box) != nullptr) {
            indicator = QStyle::PM_ExclusiveIndicatorWidth;
            spacing = QStyle::PM_RadioButtonLabelSpacing;
        } else if (qobject_cast<QCheckBox*>(box) == nullptr) {
            continue;
        }
        const int needed = box->style()->pixelMetric(indicator, nullptr, box) +
                           box->style()->pixelMetric(spacing, nullptr, box) +
                           box->fontMetrics().horizontalAdvance(box->text());
        if (needed > box->width()) box->resize(needed, box->height());
    }
}

void TfrmKovrin::MatchEveryNameUnderAllFiles() {
    // "*.*" matches every name on Windows, but here only names with a dot: all files must
    // include README and the like.
    if (OpenDialogKovrin->selectedNameFilter() != kAllFiles) return;
    if (auto* names = OpenDialogKovrin->findChild<QFileSystemModel*>()) names->setNameFilters({QStringLiteral("*")});
}

void TfrmKovrin::KeepTabStopOnSelectedCharCode() {
    // The encoding group is one tab stop, at its selected item. Qt moves the stop only when a
    // radio button gets the focus, not when the selection is set by the program.
    const QAbstractButton* selected = ui->rgrpCharCodeItems->checkedButton();
    for (QAbstractButton* item : ui->rgrpCharCodeItems->buttons()) {
        const bool stop = selected == nullptr || item == selected;
        item->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}
