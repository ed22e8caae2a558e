#include "win32/Dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "win32/BoxText.h"
#include "win32/WideText.h"

namespace kovrin::win32 {

namespace {

// Room for the chosen path: the longest path the wide API takes.
constexpr std::size_t kPathRoom = 32768;

// The file types as the dialog takes them: description and pattern alternate, each ended by a
// null character, and an empty string ends the list.
std::wstring FileTypeFilter() {
    std::wstring filter;
    for (const form::FileType& type : form::kFileTypes) {
        filter += WideFromUtf8OrReplace(type.description);
        filter.push_back(L'\0');
        filter += WideFromUtf8OrReplace(type.pattern);
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');
    return filter;
}

}  // namespace

Answer SystemDialogs::ShowBox(HWND owner, const form::Box& box) {
    const std::wstring text = BoxText(owner, WideFromUtf8OrReplace(box.text));
    const std::wstring caption = WideFromUtf8OrReplace(box.caption);
    const UINT buttons = box.buttons == Buttons::OkCancel ? MB_OKCANCEL : MB_OK;
    // Esc and the close box end a box with Cancel; a box that could not be shown at all (0)
    // agreed to nothing either.
    const int pressed =
        MessageBoxW(owner, text.c_str(), caption.c_str(), buttons | MB_DEFBUTTON1 | MB_APPLMODAL);
    return pressed == IDOK ? Answer::Ok : Answer::Cancel;
}

void SystemDialogs::ShowError(HWND owner, std::wstring_view message) {
    const std::wstring text = BoxText(owner, message);
    // Without a window to own it, the box keeps every window of the thread waiting.
    const UINT modality = owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
    MessageBoxW(owner, text.c_str(), L"KOVRIN", MB_OK | MB_ICONERROR | modality);
}

std::optional<form::FileChoice> SystemDialogs::ChooseFile(HWND owner,
                                                          const std::optional<form::FileChoice>& last) {
    const std::wstring filter = FileTypeFilter();
    std::vector<wchar_t> file(kPathRoom, L'\0');
    DWORD fileType = 1;
    if (last) {
        // The last choice's full path: the dialog opens in its folder with its name filled in.
        const std::wstring path = Wide(last->path);
        if (path.size() < file.size()) std::copy(path.begin(), path.end(), file.begin());
        fileType = static_cast<DWORD>(std::min(last->fileType, form::kFileTypes.size() - 1)) + 1;
    }

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = fileType;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    // One file; no read-only box; any name is accepted, also of a file or folder that does not
    // exist. The process's current folder stays where it was, so a relative path typed into the
    // window means the same before and after browsing.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog)) {
        const DWORD error = CommDlgExtendedError();
        if (error == 0) return std::nullopt;  // cancelled
        char message[96];
        std::snprintf(message, sizeof message,
                      "ファイルを選ぶダイアログを開けませんでした（エラー 0x%04lX）。",
                      static_cast<unsigned long>(error));
        throw std::runtime_error(message);
    }
    const std::size_t chosenType = dialog.nFilterIndex >= 1 ? dialog.nFilterIndex - 1 : 0;
    return form::FileChoice{ModelText(file.data()), std::min(chosenType, form::kFileTypes.size() - 1)};
}

}  // namespace kovrin::win32
