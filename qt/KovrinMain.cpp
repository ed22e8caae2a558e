#include "qt/KovrinMain.h"

#include "ui_KovrinMain.h"

#include <QDir>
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
#include <limits>
#include <optional>
#include <vector>

#include "qt/About.h"
#include "qt/DialogService.h"
#include "qt/TextBytes.h"

namespace kovrin::qt {

using form::Control;

namespace {

QStringList FileTypeFilters() {
    QStringList filters;
    for (const form::FileType& type : form::kFileTypes) filters.push_back(WidgetText(type.description));
    return filters;
}

bool CarriesLocalFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// What a drag brings, as the model weighs a drop: every item, a local file or folder by its path.
std::vector<form::DroppedItem> DroppedItems(const QMimeData& data) {
    std::vector<form::DroppedItem> items;
    for (const QUrl& url : data.urls()) {
        form::DroppedItem& item = items.emplace_back();
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        item.path = ModelText(path);
        item.folder = !path.isEmpty() && QFileInfo(path).isDir();
    }
    return items;
}

}  // namespace

TfrmKovrin::TfrmKovrin(const form::Services& services) : TfrmKovrin(services, nullptr) {}

TfrmKovrin::TfrmKovrin(const form::Services& services, std::unique_ptr<DialogService> dialogService)
    : QWidget(nullptr, Qt::Window),
      ui(std::make_unique<Ui::TfrmKovrin>()),
      OpenDialogKovrin(new QFileDialog(this)),
      firstFolder(OpenDialogKovrin->directory().absolutePath()),
      dialogs(std::move(dialogService)),
      exit(services.exit),
      form(std::make_unique<form::MainForm>(static_cast<form::FormView&>(*this), services.files,
                                            services.encoder)) {
    ui->setupUi(this);
    if (!dialogs) dialogs = std::make_unique<QtDialogService>(this);

    // A pixel height, not points: the places and sizes of the controls are pixels too.
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    move(193, 107);
    WidenToShowWholeText();

    OpenDialogKovrin->setObjectName(QStringLiteral("OpenDialogKovrin"));
    OpenDialogKovrin->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog, not the desktop's (GNOME's, say): it speaks Japanese as the window does,
    // whatever the session's language.
    OpenDialogKovrin->setOption(QFileDialog::DontUseNativeDialog);
    // Names only, as the system's dialog first lists them: Qt's Japanese translation has no word
    // for the details' "Folder", and their dates follow the session's language.
    OpenDialogKovrin->setViewMode(QFileDialog::List);
    // Any name is accepted, also one of a file that does not exist yet.
    OpenDialogKovrin->setFileMode(QFileDialog::AnyFile);
    OpenDialogKovrin->setNameFilters(FileTypeFilters());
    connect(OpenDialogKovrin, &QFileDialog::filterSelected, this, &TfrmKovrin::MatchEveryNameUnderAllFiles);

    setAcceptDrops(true);

    // The model numbers the encodings: 0 iso-2022-jp, 1 shift_jis, 2 euc-jp, 3 utf-8.
    ui->rgrpCharCodeItems->setId(ui->rbIso2022jp, 0);
    ui->rgrpCharCodeItems->setId(ui->rbShiftJis, 1);
    ui->rgrpCharCodeItems->setId(ui->rbEucJp, 2);
    ui->rgrpCharCodeItems->setId(ui->rbUtf8, 3);

    // Qt's edit boxes stop at 32767 characters unless told otherwise; these take any text.
    for (QLineEdit* edit : {ui->txtFile, ui->txtSave, ui->txtTitle, ui->txtCss}) {
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->installEventFilter(this);
    }

    connect(ui->btnGo, &QPushButton::clicked, this, &TfrmKovrin::btnGoClick);
    connect(ui->btnFile, &QPushButton::clicked, this, &TfrmKovrin::btnFileClick);
    connect(ui->btnQuit, &QPushButton::clicked, this, &TfrmKovrin::btnQuitClick);
    connect(ui->btnAbout, &QPushButton::clicked, this, &TfrmKovrin::btnAboutClick);
    // toggled, not clicked: the model must also follow a tick set by the program.
    connect(ui->chkTagHeader, &QCheckBox::toggled, this, &TfrmKovrin::chkTagHeaderClick);
    connect(ui->chkTitle, &QCheckBox::toggled, this, &TfrmKovrin::chkTitleClick);
    connect(ui->chkCharCode, &QCheckBox::toggled, this, &TfrmKovrin::chkCharCodeClick);
    connect(ui->chkCss, &QCheckBox::toggled, this, &TfrmKovrin::chkCssClick);
    for (const Control box :
         {Control::chkTagP, Control::chkTagBr, Control::chkEscape, Control::chkLinks, Control::chkRuby}) {
        connect(static_cast<QCheckBox*>(Widget(box)), &QCheckBox::toggled, this,
                [this, box](bool checked) { form->CheckChanged(box, checked); });
    }
    for (const Control edit : {Control::txtFile, Control::txtSave, Control::txtTitle, Control::txtCss}) {
        connect(static_cast<QLineEdit*>(Widget(edit)), &QLineEdit::textChanged, this,
                [this, edit](const QString& text) { form->TextChanged(edit, ModelText(text)); });
    }
    connect(ui->rgrpCharCodeItems, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) form->CharCodeChanged(id);
        KeepTabStopOnSelectedCharCode();
    });

    for (const Control control : kovrin::form::kTabOrder) Refresh(control);
    InitTabOrder();

    ui->txtFile->setFocus();
}

TfrmKovrin::~TfrmKovrin() = default;

ConversionOptions TfrmKovrin::ReadOptions() const {
    return form->Options();
}

void TfrmKovrin::btnGoClick() {
    form->btnGoClick();
}

void TfrmKovrin::btnFileClick() {
    form->btnFileClick();
}

void TfrmKovrin::TakeStartArguments(std::span<const std::filesystem::path> arguments) {
    form->TakeStartArguments(arguments);
}

bool TfrmKovrin::AnswerDrag(QDropEvent* event, bool drop) {
    // The file is only read, so it is taken as a copy; accepting a move would have the file
    // manager remove it.
    const QMimeData* mime = event->mimeData();
    const bool copies = (event->possibleActions() & Qt::CopyAction) && CarriesLocalFiles(mime);
    const std::vector<form::DroppedItem> items =
        copies ? DroppedItems(*mime) : std::vector<form::DroppedItem>{};
    if (!form::MainForm::TakesDrop(items)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return !drop || form->Drop(items);
}

void TfrmKovrin::dragEnterEvent(QDragEnterEvent* event) {
    AnswerDrag(event, false);
}

void TfrmKovrin::dragMoveEvent(QDragMoveEvent* event) {
    AnswerDrag(event, false);
}

void TfrmKovrin::dropEvent(QDropEvent* event) {
    AnswerDrag(event, true);
}

bool TfrmKovrin::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    // Text, and a link from a browser, still go into the box they are dropped on.
    auto* drag = static_cast<QDropEvent*>(event);
    if (!CarriesLocalFiles(drag->mimeData())) return false;
    AnswerDrag(drag, type == QEvent::Drop);
    return true;
}

void TfrmKovrin::chkTagHeaderClick() {
    form->CheckChanged(Control::chkTagHeader, ui->chkTagHeader->isChecked());
}

void TfrmKovrin::chkTitleClick() {
    form->CheckChanged(Control::chkTitle, ui->chkTitle->isChecked());
}

void TfrmKovrin::chkCharCodeClick() {
    form->CheckChanged(Control::chkCharCode, ui->chkCharCode->isChecked());
}

void TfrmKovrin::chkCssClick() {
    form->CheckChanged(Control::chkCss, ui->chkCss->isChecked());
}

void TfrmKovrin::btnQuitClick() {
    exit(form->btnQuitClick().status);
}

void TfrmKovrin::btnAboutClick() {
    form->btnAboutClick();
}

QWidget* TfrmKovrin::Widget(Control control) const {
    switch (control) {
        case Control::txtFile:
            return ui->txtFile;
        case Control::btnFile:
            return ui->btnFile;
        case Control::txtSave:
            return ui->txtSave;
        case Control::chkTagHeader:
            return ui->chkTagHeader;
        case Control::chkTitle:
            return ui->chkTitle;
        case Control::txtTitle:
            return ui->txtTitle;
        case Control::chkCharCode:
            return ui->chkCharCode;
        case Control::rgrpCharCode:
            return ui->rgrpCharCode;
        case Control::chkCss:
            return ui->chkCss;
        case Control::txtCss:
            return ui->txtCss;
        case Control::chkTagP:
            return ui->chkTagP;
        case Control::chkTagBr:
            return ui->chkTagBr;
        case Control::chkEscape:
            return ui->chkEscape;
        case Control::chkLinks:
            return ui->chkLinks;
        case Control::chkRuby:
            return ui->chkRuby;
        case Control::btnGo:
            return ui->btnGo;
        case Control::btnAbout:
            return ui->btnAbout;
        case Control::btnQuit:
            return ui->btnQuit;
    }
    return nullptr;
}

void TfrmKovrin::Refresh(Control control) {
    QWidget* const widget = Widget(control);
    widget->setEnabled(form->Enabled(control));
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        box->setChecked(form->Checked(control));
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const QString text = WidgetText(std::u16string_view(form->Text(control)));
        if (edit->text() != text) edit->setText(text);
    } else if (control == Control::rgrpCharCode) {
        QAbstractButton* const selected = ui->rgrpCharCodeItems->button(form->CharCodeIndex());
        if (selected != nullptr) {
            selected->setChecked(true);
        } else if (QAbstractButton* checked = ui->rgrpCharCodeItems->checkedButton()) {
            // No item selected: an exclusive group lets no button go unless it is told to.
            ui->rgrpCharCodeItems->setExclusive(false);
            checked->setChecked(false);
            ui->rgrpCharCodeItems->setExclusive(true);
        }
    }
}

void TfrmKovrin::Focus(Control control) {
    if (control == Control::rgrpCharCode) {
        if (QAbstractButton* selected = ui->rgrpCharCodeItems->checkedButton()) {
            selected->setFocus();
            return;
        }
    }
    Widget(control)->setFocus();
}

Answer TfrmKovrin::ShowBox(const form::Box& box) {
    return dialogs->ShowBox(box);
}

std::optional<form::FileChoice> TfrmKovrin::ChooseFile(const std::optional<form::FileChoice>& last) {
    QFileDialog& dialog = *OpenDialogKovrin;
    const QStringList filters = FileTypeFilters();
    // The dialog opens where the last choice was: its folder, its name and its type. A cancelled
    // opening leaves that for the next one.
    if (last) {
        const QString path = WidgetText(std::u16string_view(last->path));
        dialog.setDirectory(QFileInfo(path).absolutePath());
        dialog.selectFile(path);
        dialog.selectNameFilter(filters.value(static_cast<qsizetype>(last->fileType)));
    } else {
        dialog.setDirectory(firstFolder);
        dialog.selectFile(QString());
        dialog.selectNameFilter(filters.front());
    }
    MatchEveryNameUnderAllFiles();
    const std::optional<QString> chosen = dialogs->ChooseFile(dialog);
    if (!chosen) return std::nullopt;
    const qsizetype type = filters.indexOf(dialog.selectedNameFilter());
    return form::FileChoice{ModelText(*chosen), type < 0 ? 0 : static_cast<std::size_t>(type)};
}

void TfrmKovrin::ShowAbout() {
    // A new box for each showing, owned by this window, destroyed when it closes.
    TAboutBox box(this);
    box.exec();
}

void TfrmKovrin::InitTabOrder() {
    // The model's order; the encoding group stands there as its four items, of which Tab stops
    // at the selected one.
    std::vector<QWidget*> order;
    for (const Control control : form::kTabOrder) {
        if (control == Control::rgrpCharCode) {
            QList<QAbstractButton*> items = ui->rgrpCharCodeItems->buttons();
            std::sort(items.begin(), items.end(), [this](QAbstractButton* a, QAbstractButton* b) {
                return ui->rgrpCharCodeItems->id(a) < ui->rgrpCharCodeItems->id(b);
            });
            order.insert(order.end(), items.begin(), items.end());
        } else {
            Widget(control)->setFocusPolicy(Qt::StrongFocus);
            order.push_back(Widget(control));
        }
    }
    for (std::size_t place = 1; place < order.size(); ++place)
        QWidget::setTabOrder(order[place - 1], order[place]);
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
    if (OpenDialogKovrin->selectedNameFilter() != FileTypeFilters().back()) return;
    if (auto* names = OpenDialogKovrin->findChild<QFileSystemModel*>())
        names->setNameFilters({QStringLiteral("*")});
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

}  // namespace kovrin::qt
