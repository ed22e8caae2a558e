// The system's boxes as the window shows them: MessageBoxW for the run's messages and the error
// box, GetOpenFileNameW for choosing the source. Each is shown for real and answered as a user
// would while it is open.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/win32/WindowDriver.h"

namespace kovrin::testing {
namespace {

using kovrin::testing::PrintTo;

// The ways a test closes a box: the Return key, the Escape key, or the close command of its title
// bar.
enum class Reply { Return, Escape, CloseBox };

// What a message box showed while it was open.
struct MessageBoxSeen {
    bool shown = false;
    std::string caption;
    std::vector<std::string> texts;    // its static texts
    std::vector<std::string> buttons;  // its visible buttons
    // Stays 0 if the box reports no default button.
    int defaultId = 0;
    bool icon = false;
    // Starts as true, so a test that expects a disabled owner fails unless the box was really
    // looked at.
    bool ownerEnabled = true;
};

// Has to run while the box is open, from the action given to WhenShown, because its controls are
// gone once it closes. It walks the box's direct children and sorts them into buttons, an icon and
// texts.
MessageBoxSeen LookAt(HWND box, HWND owner) {
    MessageBoxSeen seen;
    seen.shown = true;
    seen.caption = Narrow(TextOf(box));
    seen.ownerEnabled = IsWindowEnabled(owner);
    const LRESULT defaultId = SendMessageW(box, DM_GETDEFID, 0, 0);
    // DM_GETDEFID packs two values: the high word says whether there is a default button, the low
    // word is its identifier.
    if (HIWORD(defaultId) == DC_HASDEFID) seen.defaultId = LOWORD(defaultId);
    for (HWND item = GetWindow(box, GW_CHILD); item != nullptr; item = GetWindow(item, GW_HWNDNEXT)) {
        // Hidden children are passed over, so the results hold only what a user could see.
        if (!IsWindowVisible(item)) continue;
        wchar_t kind[32] = {};
        GetClassNameW(item, kind, 32);
        // The low style bits mean different things for different window classes, which is why
        // buttons are recognised by class before the static type is tested.
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(item, GWL_STYLE));
        if (std::wstring(kind) == L"Button") {
            seen.buttons.push_back(Narrow(TextOf(item)));
        } else if ((style & SS_TYPEMASK) == SS_ICON) {
            // An icon control may be there without an icon in it, so it counts only if it returns
            // a handle.
            seen.icon = seen.icon || SendMessageW(item, STM_GETICON, 0, 0) != 0;
        } else if (!TextOf(item).empty()) {
            seen.texts.push_back(Narrow(TextOf(item)));
        }
    }
    return seen;
}

// Messages are posted, not sent: the action can return before the box acts on them and closes. The
// function's name hides the type kovrin::Answer in this namespace, so the type is written in full
// below.
void Answer(HWND box, Reply reply) {
    switch (reply) {
        case Reply::Return:
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
            break;
        case Reply::Escape:
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
            break;
        case Reply::CloseBox:
            // The command that a click on the title bar's close button produces.
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
    }
}

struct BoxRow {
    const char* name;
    Buttons buttons;
    Reply reply;
    kovrin::Answer answer;
};

class SystemMessageBox : public ::testing::TestWithParam<BoxRow> {};

TEST_P(SystemMessageBox, ShowsTheTextWithoutIconAndAnswers) {
    const BoxRow& row = GetParam();
    WindowDriver w;
    HWND owner = w.Window().Handle();
    MessageBoxSeen seen;
    // Arranged before ShowBox, which does not return until the box has been answered.
    WhenShown(L"#32770", [&](HWND box) {
        seen = LookAt(box, owner);
        Answer(box, row.reply);
    });
    const form::Box box{"C:\\データ\\memo.html\n\nこのファイルは存在します。上書きしてもよいですか？",
                        "KOVRIN - 保存ファイル", row.buttons};
    const kovrin::Answer answer = win32::SystemDialogs().ShowBox(owner, box);

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(seen.caption, "KOVRIN - 保存ファイル");
    // One static text, equal to the whole message: the line feeds are kept and a short path gets
    // no extra ones.
    EXPECT_EQ(seen.texts, std::vector<std::string>{box.text});
    // The system supplies the button captions in its display language, so these expectations
    // presume a Japanese Windows.
    const std::vector<std::string> buttons = row.buttons == Buttons::OkCancel
                                                 ? std::vector<std::string>{"OK", "キャンセル"}
                                                 : std::vector<std::string>{"OK"};
    EXPECT_EQ(seen.buttons, buttons);
    EXPECT_EQ(seen.defaultId, IDOK);
    EXPECT_FALSE(seen.icon);
    EXPECT_FALSE(seen.ownerEnabled) << "the box is modal to the window";
    // Once the box has closed, its owner must take input again.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SystemMessageBox,
    ::testing::Values(BoxRow{"ReturnIsOk", Buttons::OkCancel, Reply::Return, kovrin::Answer::Ok},
                      BoxRow{"EscapeIsCancel", Buttons::OkCancel, Reply::Escape, kovrin::Answer::Cancel},
                      BoxRow{"CloseBoxIsCancel", Buttons::OkCancel, Reply::CloseBox, kovrin::Answer::Cancel},
                      BoxRow{"OkAlone", Buttons::Ok, Reply::Return, kovrin::Answer::Ok}),
    RowName());

// A path of several hundred characters at the head of a box's text: the system's box breaks a
// line only at a space or between ideographs, and made as wide as a longer run it would reach
// past the screen's edges, buttons and all.
struct LongPathRow {
    const char* name;
    std::string piece;  // repeated after "C:\\" to 300 bytes or more
};

class LongPathInABox : public ::testing::TestWithParam<LongPathRow> {};

TEST_P(LongPathInABox, StaysWithinTheWorkAreaWithItsWordsKept) {
    const LongPathRow& row = GetParam();
    // Length is counted in UTF-8 bytes and pieces are added whole. The 11-byte Latin folder is
    // repeated 27 times, 3 + 27 * 11 = 300; the alphabet 12 times, to 315; the Japanese folder, 28
    // bytes, 11 times, to 311.
    std::string path = "C:\\";
    while (path.size() < 300) path += row.piece;
    const std::string sentence = "\n\nこのファイルは存在します。上書きしてもよいですか？";
    WindowDriver w;
    HWND owner = w.Window().Handle();
    MessageBoxSeen seen;
    // The box's place and its monitor are stored from inside the action, since the window no
    // longer exists when ShowBox returns.
    RECT place{};
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the structure's size is set beforehand.
    monitor.cbSize = sizeof monitor;
    WhenShown(L"#32770", [&](HWND box) {
        seen = LookAt(box, owner);
        GetWindowRect(box, &place);
        GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor);
        Answer(box, Reply::Escape);
    });
    win32::SystemDialogs().ShowBox(owner,
                                   form::Box{path + sentence, "KOVRIN - 保存ファイル", Buttons::OkCancel});

    ASSERT_TRUE(seen.shown);
    // The work area leaves out the taskbar. Like the box's rectangle it is in screen coordinates,
    // so the edges can be compared directly.
    const RECT work = monitor.rcWork;
    EXPECT_TRUE(place.left >= work.left && place.right <= work.right && place.top >= work.top &&
                place.bottom <= work.bottom)
        << "box " << place.left << "," << place.top << " - " << place.right << "," << place.bottom
        << ", work area " << work.left << "," << work.top << " - " << work.right << "," << work.bottom;
    ASSERT_EQ(seen.texts.size(), 1u);
    const std::string& shown = seen.texts.front();
    // Asserted before the sentence is cut off: with a shorter text the subtraction below would
    // wrap round.
    ASSERT_TRUE(shown.ends_with(sentence)) << shown;
    std::string shownPath = shown.substr(0, shown.size() - sentence.size());
    EXPECT_NE(shownPath.find('\n'), std::string::npos) << "the path is broken into lines";
    // Taking the line feeds out must give back the path exactly. A space, a hyphen or an ellipsis
    // put in at a break would remain and fail the comparison.
    std::erase(shownPath, '\n');
    EXPECT_EQ(shownPath, path) << "only line feeds are added";
}

// The rows differ in where a line could break: at separators between Latin folders, nowhere
// natural at all, or between ideographs.
INSTANTIATE_TEST_SUITE_P(Paths, LongPathInABox,
                         ::testing::Values(LongPathRow{"LatinFoldersWithoutSpaces", "abcdefghij\\"},
                                           LongPathRow{"OneLatinNameWithoutSeparators",
                                                       "abcdefghijklmnopqrstuvwxyz"},
                                           LongPathRow{"JapaneseFolders", "議事録のフォルダー\\"}),
                         RowName());

TEST(SystemErrorBox, TitledKovrinWithAnErrorIcon) {
    WindowDriver w;
    HWND owner = w.Window().Handle();
    MessageBoxSeen seen;
    WhenShown(L"#32770", [&](HWND box) {
        seen = LookAt(box, owner);
        Answer(box, Reply::Return);
    });
    win32::SystemDialogs().ShowError(owner, L"ダイアログを開けません");
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, "KOVRIN");
    EXPECT_EQ(seen.texts, std::vector<std::string>{"ダイアログを開けません"});
    EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
    // Unlike the run's message boxes, which must show no icon.
    EXPECT_TRUE(seen.icon);
    EXPECT_FALSE(seen.ownerEnabled);
}

// What the open-file dialog showed while it was open.
struct OpenDialogSeen {
    bool shown = false;
    std::vector<std::string> types;
    // Index of the selected type, counted from 0; -1 is also what the combo box returns when
    // nothing is selected.
    int type = -1;
    std::wstring folder;
    std::wstring name;
};

// The file name field may be a combo box, cmb13, or a plain edit box, edt1. The combo box is taken
// only if it is visible, so that text is read from and written to the field the user sees.
HWND NameBoxOf(HWND dialog) {
    if (HWND combo = GetDlgItem(dialog, cmb13); combo != nullptr && IsWindowVisible(combo)) return combo;
    return GetDlgItem(dialog, edt1);
}

OpenDialogSeen LookAtOpenDialog(HWND dialog) {
    OpenDialogSeen seen;
    seen.shown = true;
    HWND types = GetDlgItem(dialog, cmb1);
    const auto count = SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The length reported leaves out the terminating null, hence one more unit for the buffer.
        // For テキスト(*.txt) that is 11 units and a buffer of 12; the count returned by CB_GETLBTEXT
        // then cuts the string back to 11.
        std::wstring text(
            static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) + 1,
            L'\0');
        text.resize(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                                          reinterpret_cast<LPARAM>(text.data()))));
        seen.types.push_back(Narrow(text));
    }
    seen.type = static_cast<int>(SendMessageW(types, CB_GETCURSEL, 0, 0));
    wchar_t folder[MAX_PATH] = {};
    // Asks the dialog for the folder it is showing, which need not be the process's current
    // folder.
    SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    seen.folder = folder;
    seen.name = TextOf(NameBoxOf(dialog));
    return seen;
}

std::wstring CurrentFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

TEST(SystemOpenDialog, AcceptsANewNameAndReopensAtTheLastChoice) {
    TempFolder folder;
    folder.Write("memo.txt", "memo");
    // Taken before the dialog opens, because browsing in a file dialog can change the current
    // folder of the whole process.
    const std::wstring startedIn = CurrentFolder();
    const std::wstring typed = (folder / u8"新しい名前.md").wstring();
    WindowDriver w;
    HWND owner = w.Window().Handle();

    // First opening: the two file types, the first selected; a name of a file that does not
    // exist is accepted under the second type.
    OpenDialogSeen first;
    WhenShown(L"#32770", [&](HWND dialog) {
        first = LookAtOpenDialog(dialog);
        HWND types = GetDlgItem(dialog, cmb1);
        SendMessageW(types, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL changes the selection without telling the parent. The notifications a
        // user's choice would cause are sent by hand, or the dialog would go on using the first
        // type.
        for (const WORD change : {WORD{CBN_SELCHANGE}, WORD{CBN_SELENDOK}})
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, change), reinterpret_cast<LPARAM>(types));
        SetWindowTextW(NameBoxOf(dialog), typed.c_str());
        // Posted, so that this action returns before the dialog accepts the name and closes.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    });
    const std::optional<form::FileChoice> chosen = win32::SystemDialogs().ChooseFile(owner, std::nullopt);
    ASSERT_TRUE(first.shown);
    EXPECT_EQ(first.types, (std::vector<std::string>{"テキスト(*.txt)", "すべてのファイル(*.*)"}));
    EXPECT_EQ(first.type, 0);
    ASSERT_TRUE(chosen.has_value());
    // The path comes back as UTF-16 in another character type and is copied unit by unit before
    // the two are compared.
    EXPECT_EQ(Narrow(std::wstring(chosen->path.begin(), chosen->path.end())), Narrow(typed));
    // Counted from 0, so 1 is the second type, すべてのファイル.
    EXPECT_EQ(chosen->fileType, 1u);
    EXPECT_EQ(CurrentFolder(), startedIn) << "browsing changed the current folder";

    // Opened again at that choice: its folder, its name and its type. Cancel chooses nothing.
    OpenDialogSeen again;
    WhenShown(L"#32770", [&](HWND dialog) {
        again = LookAtOpenDialog(dialog);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    });
    // The first result is passed back in as the last choice; folder, name and type below must all
    // come from it.
    EXPECT_FALSE(win32::SystemDialogs().ChooseFile(owner, chosen).has_value());
    ASSERT_TRUE(again.shown);
    EXPECT_EQ(Narrow(again.folder), Narrow(folder.Path().wstring()));
    EXPECT_EQ(Narrow(again.name), "新しい名前.md");
    EXPECT_EQ(again.type, 1);
}

}  // namespace
}  // namespace kovrin::testing
