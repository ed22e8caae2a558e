#include "win32/MainWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "messages/Messages.h"
#include "win32/AboutBox.h"
#include "win32/WideText.h"

namespace kovrin::win32 {

using form::Control;

namespace {

constexpr wchar_t kClassName[] = L"TfrmKovrin";
constexpr int kFirstId = 100;

// At 96 dots per inch: where the window stands on the screen and the room its controls are laid
// out in (on the classic frame of 4 pixels and a 19-pixel title bar, an outer size of 553 x 302).
constexpr POINT kPlace{193, 107};
constexpr SIZE kClientSize{545, 275};

// The kinds of child window, each with its window class, style and the way its size follows its
// text in the window's font.
enum class Kind { Label, Edit, Button, CheckBox, GroupBox, Radio, FirstRadio };

// A child window at 96 dots per inch; `left` and `top` are from its parent's corner in the
// window's design (inside the group boxes), `parent` is that parent's place in the window. A check
// box or radio button may grow to `room` wide, up to the control beside it or the group's frame.
struct PartLayout {
    Part part;
    Kind kind;
    POINT parent;
    RECT place;  // left, top, width, height
    const wchar_t* text;
    LONG room = 0;
};

constexpr POINT kWindow{0, 0};
constexpr POINT kGroup{8, 56};                 // grpKovrin
constexpr POINT kCharCodes{8 + 144, 56 + 64};  // rgrpCharCode, inside grpKovrin

constexpr PartLayout kParts[kPartCount] = {
    {Part::lblFile, Kind::Label, kWindow, {16, 12, 65, 12}, L"対象ファイル"},
    {Part::txtFile, Kind::Edit, kWindow, {88, 8, 361, 20}, L""},
    {Part::btnFile, Kind::Button, kWindow, {456, 6, 73, 25}, L"参照..."},
    {Part::lblSave, Kind::Label, kWindow, {16, 36, 65, 12}, L"保存ファイル"},
    {Part::txtSave, Kind::Edit, kWindow, {88, 32, 361, 20}, L""},
    {Part::grpKovrin, Kind::GroupBox, kWindow, {8, 56, 529, 169}, L"追加タグ設定"},
    {Part::chkTagHeader, Kind::CheckBox, kGroup, {8, 16, 137, 17}, L"<html></html>で囲む", 511},
    {Part::chkTitle, Kind::CheckBox, kGroup, {32, 40, 105, 17}, L"タイトルをつける", 110},
    {Part::txtTitle, Kind::Edit, kGroup, {144, 38, 377, 20}, L""},
    {Part::chkCharCode, Kind::CheckBox, kGroup, {32, 72, 105, 17}, L"文字コード指定", 110},
    {Part::rgrpCharCode, Kind::GroupBox, kGroup, {144, 64, 377, 33}, L""},
    {Part::rbIso2022jp, Kind::FirstRadio, kCharCodes, {8, 13, 103, 16}, L"iso-2022-jp", 103},
    {Part::rbShiftJis, Kind::Radio, kCharCodes, {111, 13, 103, 16}, L"shift_jis", 103},
    {Part::rbEucJp, Kind::Radio, kCharCodes, {214, 13, 103, 16}, L"euc-jp", 103},
    {Part::rbUtf8, Kind::Radio, kCharCodes, {317, 13, 52, 16}, L"utf-8", 58},
    {Part::chkCss, Kind::CheckBox, kGroup, {32, 104, 97, 17}, L"スタイルシート", 110},
    {Part::txtCss, Kind::Edit, kGroup, {144, 102, 377, 20}, L""},
    {Part::chkTagP, Kind::CheckBox, kGroup, {8, 128, 169, 17}, L"段落を<p></p>で囲む", 169},
    {Part::chkTagBr, Kind::CheckBox, kGroup, {8, 144, 169, 17}, L"改行を<br>にする", 169},
    // "&&": a single "&" would mark the next character as the box's access key.
    {Part::chkEscape, Kind::CheckBox, kGroup, {184, 128, 161, 17}, L"< > && を文字として表示", 161},
    {Part::chkLinks, Kind::CheckBox, kGroup, {184, 144, 161, 17}, L"URL をリンクにする", 337},
    {Part::chkRuby, Kind::CheckBox, kGroup, {352, 128, 169, 17}, L"ルビ《》を <ruby> にする", 169},
    {Part::btnGo, Kind::Button, kWindow, {456, 232, 81, 25}, L"実行"},
    {Part::btnAbout, Kind::Button, kWindow, {392, 240, 57, 17}, L"About..."},
    {Part::btnQuit, Kind::Button, kWindow, {8, 232, 89, 25}, L"終了"},
};

const wchar_t* WindowClass(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return WC_STATICW;
        case Kind::Edit:
            return WC_EDITW;
        default:
            return WC_BUTTONW;
    }
}

DWORD Style(Kind kind) {
    // Each stop of Tab begins a group of its own, so that the arrow keys move the focus only
    // among the four encodings. The first of them begins their group; the selected one is its
    // stop of Tab.
    switch (kind) {
        case Kind::Label:
            return SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_GROUP;
        case Kind::Edit:
            return ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP;
        case Kind::Button:
            return BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP;
        case Kind::CheckBox:
            return BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP;
        case Kind::GroupBox:
            return BS_GROUPBOX | WS_GROUP;
        case Kind::Radio:
            return BS_AUTORADIOBUTTON;
        case Kind::FirstRadio:
            return BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP;
    }
    return 0;
}

constexpr Part kCharCodeItems[] = {Part::rbIso2022jp, Part::rbShiftJis, Part::rbEucJp, Part::rbUtf8};

constexpr std::size_t Index(Part part) {
    return static_cast<std::size_t>(part);
}

constexpr int IdOf(Part part) {
    return kFirstId + static_cast<int>(part);
}

constexpr std::optional<Part> PartOfId(int id) {
    if (id < kFirstId || id >= kFirstId + static_cast<int>(kPartCount)) return std::nullopt;
    return static_cast<Part>(id - kFirstId);
}

// The part that shows each control of the model, in the model's order.
constexpr std::array<Part, form::kControlCount> kControlParts = {
    Part::txtFile,     Part::btnFile,      Part::txtSave, Part::chkTagHeader, Part::chkTitle, Part::txtTitle,
    Part::chkCharCode, Part::rgrpCharCode, Part::chkCss,  Part::txtCss,       Part::chkTagP,  Part::chkTagBr,
    Part::chkEscape,   Part::chkLinks,     Part::chkRuby, Part::btnGo,        Part::btnAbout, Part::btnQuit,
};

constexpr Part PartOf(Control control) {
    return kControlParts[static_cast<std::size_t>(control)];
}

constexpr std::optional<Control> ControlOf(Part part) {
    for (std::size_t i = 0; i < kControlParts.size(); ++i) {
        if (kControlParts[i] == part) return static_cast<Control>(i);
    }
    return std::nullopt;
}

// Every part takes its place in the design table by its own number.
constexpr bool PartsInOrder() {
    for (std::size_t i = 0; i < kPartCount; ++i) {
        if (Index(kParts[i].part) != i) return false;
    }
    return true;
}
static_assert(PartsInOrder());

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

std::wstring WindowText(HWND item) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

HICON LoadIconOfSize(int size) {
    return static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

// The width `item` needs for its box or circle and its text, in `dc` with the item's font.
LONG NeededWidth(HWND item, HDC dc, const wchar_t* text, UINT dpi) {
    SIZE ideal{};
    if (SendMessageW(item, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) && ideal.cx > 0)
        return ideal.cx;
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &extent);
    return GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) + Scale(6, dpi) + extent.cx;
}

}  // namespace

TfrmKovrin::OwnedWindow::~OwnedWindow() {
    if (handle == nullptr) return;
    SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
    DestroyWindow(handle);
}

TfrmKovrin::OwnedIcon::~OwnedIcon() {
    if (handle != nullptr) DestroyIcon(handle);
}

TfrmKovrin::OwnedIcon& TfrmKovrin::OwnedIcon::operator=(HICON icon) {
    if (handle != nullptr) DestroyIcon(handle);
    handle = icon;
    return *this;
}

TfrmKovrin::TfrmKovrin(const form::Services& services, std::unique_ptr<Dialogs> dialogs)
    : dialogs_(std::move(dialogs)),
      exit_(services.exit),
      form_(std::make_unique<form::MainForm>(static_cast<form::FormView&>(*this), services.files,
                                             services.encoder)),
      face_(WindowFace()) {
    static const ATOM windowClass = [] {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = WindowProc;
        description.hInstance = Instance();
        description.hIcon = static_cast<HICON>(
            LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
        description.hIconSm =
            static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                          GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        description.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        description.lpszClassName = kClassName;
        return RegisterClassExW(&description);
    }();
    if (windowClass == 0) throw std::runtime_error("メインウィンドウの種類を登録できませんでした。");

    // Made at its place first, so that it learns the scaling of the monitor there; its size and
    // controls follow from that scaling.
    CreateWindowExW(0, kClassName, L"KOVRIN - メイン", WS_OVERLAPPEDWINDOW, kPlace.x, kPlace.y, 0, 0, nullptr,
                    nullptr, Instance(), this);
    if (window_ == nullptr) throw std::runtime_error("メインウィンドウを作れませんでした。");
    CreateParts();
    const UINT dpi = GetDpiForWindow(window_);
    LayOut(dpi);
    const SIZE outer = FrameAround({Scale(kClientSize.cx, dpi), Scale(kClientSize.cy, dpi)}, dpi);
    SetWindowPos(window_, nullptr, Scale(kPlace.x, dpi), Scale(kPlace.y, dpi), outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    for (const Control control : form::kTabOrder) Refresh(control);
    lastFocus_ = Item(Part::txtFile);
    // A file dropped anywhere on the window is taken as a choice in the open-file dialog.
    DragAcceptFiles(window_, TRUE);
}

TfrmKovrin::~TfrmKovrin() = default;

void TfrmKovrin::CreateParts() {
    for (const PartLayout& layout : kParts) {
        const DWORD extended = layout.kind == Kind::Edit ? WS_EX_CLIENTEDGE : 0;
        HWND item = CreateWindowExW(extended, WindowClass(layout.kind), layout.text,
                                    WS_CHILD | WS_VISIBLE | Style(layout.kind), 0, 0, 0, 0, window_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(layout.part))),
                                    Instance(), nullptr);
        if (item == nullptr) throw std::runtime_error("メインウィンドウの部品を作れませんでした。");
        items_[Index(layout.part)] = item;
        // The edit boxes take any text: no limit of their own.
        if (layout.kind == Kind::Edit) SendMessageW(item, EM_SETLIMITTEXT, 0, 0);
    }

    hints_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, Instance(), nullptr);
    if (hints_ == nullptr) throw std::runtime_error("ヒントを作れませんでした。");
    AddHint(Part::txtTitle, L"ここにページタイトルを入力します。");
    AddHint(Part::txtCss, L"ここにスタイルシートのhrefを入力します。");
}

void TfrmKovrin::AddHint(Part part, const wchar_t* hint) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Item(part));
    tool.lpszText = const_cast<wchar_t*>(hint);
    if (!SendMessageW(hints_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
        throw std::runtime_error("ヒントを作れませんでした。");
}

void TfrmKovrin::LayOut(UINT dpi) {
    WindowFont font(face_, 12, dpi);
    HDC dc = GetDC(window_);
    const HGDIOBJ before = SelectObject(dc, font.Handle());
    for (const PartLayout& layout : kParts) {
        HWND item = Item(layout.part);
        SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), FALSE);
        const int left = layout.parent.x + layout.place.left;
        const int top = layout.parent.y + layout.place.top;
        LONG width = Scale(layout.place.right, dpi);
        LONG height = Scale(layout.place.bottom, dpi);
        if (layout.kind == Kind::Label) {
            // Labels take the size of their text: a stand-in face may run wider or taller than
            // the one the places were laid out for.
            SIZE extent{};
            GetTextExtentPoint32W(dc, layout.text, static_cast<int>(std::wcslen(layout.text)), &extent);
            width = extent.cx;
            height = extent.cy;
        } else if (layout.room > 0) {
            // A box or circle whose text would lose its last characters grows to the right, into
            // the empty room its row has there, never over the control beside it.
            width = std::clamp(NeededWidth(item, dc, layout.text, dpi), width, LONG{Scale(layout.room, dpi)});
        }
        SetWindowPos(item, nullptr, Scale(left, dpi), Scale(top, dpi), width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(dc, before);
    ReleaseDC(window_, dc);
    // The font in use so far is released only now that no control draws with it.
    font_ = std::move(font);
    dpi_ = dpi;
    SetIcons(dpi);
    InvalidateRect(window_, nullptr, TRUE);
}

SIZE TfrmKovrin::FrameAround(SIZE client, UINT dpi) const {
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void TfrmKovrin::SetIcons(UINT dpi) {
    // Sharp at the monitor's scaling: the title bar's and the task bar's pictures loaded at the
    // sizes they are drawn at. Each is released once the window shows the next.
    const HICON big = LoadIconOfSize(GetSystemMetricsForDpi(SM_CXICON, dpi));
    const HICON small = LoadIconOfSize(GetSystemMetricsForDpi(SM_CXSMICON, dpi));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    bigIcon_ = big;
    smallIcon_ = small;
}

void TfrmKovrin::Show() {
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetFocus(Item(Part::txtFile));
}

bool TfrmKovrin::PreTranslate(MSG& message) {
    return IsDialogMessageW(window_, &message) != FALSE;
}

LRESULT CALLBACK TfrmKovrin::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TfrmKovrin*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_.handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TfrmKovrin*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // Nothing thrown may unwind through the system's code that called this procedure: an
    // exception that escapes a handler is shown here, and the message loop goes on.
    try {
        return self->Handle(message, wParam, lParam);
    } catch (...) {
        self->ShowException(std::current_exception());
        return 0;
    }
}

LRESULT TfrmKovrin::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (const std::optional<Part> part = PartOfId(LOWORD(wParam))) OnCommand(*part, HIWORD(wParam));
            return 0;
        case DM_GETDEFID:
            return DefaultButton();
        case WM_ACTIVATE:
            // Where the focus was, for when the window is active again (after a message box, say).
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(window_, focus)) lastFocus_ = focus;
            }
            break;
        case WM_SETFOCUS:
            RestoreFocus();
            return 0;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_GETDPISCALEDSIZE: {
            // The size for another scaling: the client area scaled, in that scaling's frame (which
            // does not grow in proportion).
            const auto dpi = static_cast<UINT>(wParam);
            RECT client{};
            GetClientRect(window_, &client);
            const auto scaled = [&](LONG length) {
                return MulDiv(length, static_cast<int>(dpi), static_cast<int>(dpi_));
            };
            *reinterpret_cast<SIZE*>(lParam) =
                FrameAround({scaled(client.right), scaled(client.bottom)}, dpi);
            return TRUE;
        }
        case WM_DPICHANGED: {
            LayOut(HIWORD(wParam));
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                         suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            window_.handle = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void TfrmKovrin::ShowException(std::exception_ptr error) noexcept {
    try {
        std::wstring message;
        try {
            std::rethrow_exception(std::move(error));
        } catch (const std::exception& known) {
            message = WideFromUtf8OrReplace(known.what());
        } catch (...) {
            message = WideFromUtf8OrReplace(messages::kUnexpectedError);
        }
        dialogs_->ShowError(window_, message);
    } catch (...) {
        // Not even the error box could be shown: there is no other way left to tell the user.
    }
}

void TfrmKovrin::RestoreFocus() {
    HWND target = lastFocus_;
    if (target == nullptr || !IsWindowEnabled(target)) target = GetNextDlgTabItem(window_, target, FALSE);
    if (target != nullptr) SetFocus(target);
}

LRESULT TfrmKovrin::DefaultButton() const {
    // Enter presses the button that has the focus; elsewhere it does nothing, since the window
    // has no default button.
    HWND focus = GetFocus();
    for (const Part button : {Part::btnFile, Part::btnGo, Part::btnAbout, Part::btnQuit}) {
        if (focus == Item(button)) return MAKELRESULT(IdOf(button), DC_HASDEFID);
    }
    return 0;
}

void TfrmKovrin::OnCommand(Part part, UINT code) {
    // Edits, check boxes and the encodings report to the model by their kind; the push buttons
    // each have their own handler.
    const Kind kind = kParts[Index(part)].kind;
    if (kind == Kind::Edit) {
        if (code == EN_CHANGE) TextChange(*ControlOf(part));
        return;
    }
    if (code != BN_CLICKED) return;
    switch (part) {
        case Part::btnGo:
            return btnGoClick();
        case Part::btnFile:
            return btnFileClick();
        case Part::btnAbout:
            return btnAboutClick();
        case Part::btnQuit:
            return btnQuitClick();
        default:
            break;
    }
    if (kind == Kind::CheckBox) return CheckClick(*ControlOf(part));
    if (kind == Kind::Radio || kind == Kind::FirstRadio) CharCodeClick(part);
}

void TfrmKovrin::OnDropFiles(HDROP drop) {
    // Every file and folder dropped, for the model to take or refuse (refused is left alone).
    std::vector<form::DroppedItem> items(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
    for (UINT i = 0; i < items.size(); ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        const DWORD attributes = GetFileAttributesW(path.c_str());
        items[i] = {ModelText(path),
                    attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)};
    }
    DragFinish(drop);
    form_->Drop(items);
}

void TfrmKovrin::TakeStartArguments(std::span<const std::filesystem::path> arguments) {
    form_->TakeStartArguments(arguments);
}

void TfrmKovrin::btnGoClick() {
    form_->btnGoClick();
}

void TfrmKovrin::btnFileClick() {
    form_->btnFileClick();
}

void TfrmKovrin::btnAboutClick() {
    form_->btnAboutClick();
}

void TfrmKovrin::btnQuitClick() {
    exit_(form_->btnQuitClick().status);
}

void TfrmKovrin::CheckClick(Control control) {
    form_->CheckChanged(control, SendMessageW(Item(PartOf(control)), BM_GETCHECK, 0, 0) == BST_CHECKED);
}

void TfrmKovrin::CharCodeClick(Part item) {
    if (SendMessageW(Item(item), BM_GETCHECK, 0, 0) != BST_CHECKED) return;
    // The model numbers the encodings: 0 iso-2022-jp, 1 shift_jis, 2 euc-jp, 3 utf-8.
    const auto index =
        std::find(std::begin(kCharCodeItems), std::end(kCharCodeItems), item) - std::begin(kCharCodeItems);
    form_->CharCodeChanged(static_cast<std::int32_t>(index));
}

void TfrmKovrin::TextChange(Control control) {
    form_->TextChanged(control, ModelText(WindowText(Item(PartOf(control)))));
}

void TfrmKovrin::Refresh(Control control) {
    const bool enabled = form_->Enabled(control);
    HWND item = Item(PartOf(control));
    switch (control) {
        case Control::chkTagHeader:
        case Control::chkTitle:
        case Control::chkCharCode:
        case Control::chkCss:
        case Control::chkTagP:
        case Control::chkTagBr:
        case Control::chkEscape:
        case Control::chkLinks:
        case Control::chkRuby:
            SendMessageW(item, BM_SETCHECK, form_->Checked(control) ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case Control::txtFile:
        case Control::txtSave:
        case Control::txtTitle:
        case Control::txtCss: {
            const std::wstring text = Wide(form_->Text(control));
            if (WindowText(item) != text && !SetWindowTextW(item, text.c_str()))
                throw std::runtime_error("入力欄に文字列を設定できませんでした。");
            break;
        }
        case Control::rgrpCharCode: {
            // Setting the tick of a radio button also makes it the group's one stop of Tab.
            const std::int32_t selected = form_->CharCodeIndex();
            for (std::size_t index = 0; index < std::size(kCharCodeItems); ++index) {
                HWND radio = Item(kCharCodeItems[index]);
                SendMessageW(radio, BM_SETCHECK,
                             static_cast<std::int32_t>(index) == selected ? BST_CHECKED : BST_UNCHECKED, 0);
                EnableWindow(radio, enabled);
            }
            if (selected < 0) {
                // With nothing selected, Tab stops at the first item.
                HWND first = Item(kCharCodeItems[0]);
                SetWindowLongPtrW(first, GWL_STYLE, GetWindowLongPtrW(first, GWL_STYLE) | WS_TABSTOP);
            }
            break;
        }
        case Control::btnFile:
        case Control::btnGo:
        case Control::btnAbout:
        case Control::btnQuit:
            break;
    }
    EnableWindow(item, enabled);
}

void TfrmKovrin::Focus(Control control) {
    HWND target = Item(PartOf(control));
    if (control == Control::rgrpCharCode) {
        // The group takes the focus at its selected item.
        target = Item(kCharCodeItems[0]);
        for (const Part radio : kCharCodeItems) {
            if (SendMessageW(Item(radio), BM_GETCHECK, 0, 0) == BST_CHECKED) target = Item(radio);
        }
    }
    SetFocus(target);
}

Answer TfrmKovrin::ShowBox(const form::Box& box) {
    return dialogs_->ShowBox(window_, box);
}

std::optional<form::FileChoice> TfrmKovrin::ChooseFile(const std::optional<form::FileChoice>& last) {
    return dialogs_->ChooseFile(window_, last);
}

void TfrmKovrin::ShowAbout() {
    ShowAboutBox(window_);
}

}  // namespace kovrin::win32
