// Works a running kovrin.exe from outside, as a user or the system would, for the package check:
//   kovrin-test-window-probe close [SOURCE]
//                                      waits for the main window, checks its caption (and that
//                                      the source box holds SOURCE) and closes it by its close box
//   kovrin-test-window-probe quit      waits for the main window and presses 終了
//   kovrin-test-window-probe browse    waits for the main window, opens the open-file dialog with
//                                      参照..., cancels it and presses 終了
//   kovrin-test-window-probe version PROGRAM.exe
//                                      prints the version record of PROGRAM.exe
//   kovrin-test-window-probe load LIBRARY.dll
//                                      loads LIBRARY.dll by its path and unloads it again
// Prints what it finds; exit status 0 when all was as expected, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

HWND WaitForMainWindow() {
    for (int tries = 0; tries < 600; ++tries) {
        if (HWND window = FindWindowW(L"TfrmKovrin", nullptr); window != nullptr && IsWindowVisible(window))
            return window;
        Sleep(50);
    }
    return nullptr;
}

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// The text of the source box, the window's first edit box.
std::wstring SourceBoxText(HWND window) {
    HWND source = FindWindowExW(window, nullptr, L"Edit", nullptr);
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    if (source != nullptr)
        SendMessageTimeoutW(source, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &length);
    return text;
}

int Close(const wchar_t* expectedSource) {
    HWND window = WaitForMainWindow();
    if (window == nullptr) {
        std::puts("no main window");
        return 1;
    }
    // Only the caption: Wine answers no other process's WM_GETICON (the window tests look at the
    // icons from inside).
    const std::wstring caption = TextOf(window);
    const std::wstring source = SourceBoxText(window);
    std::printf("caption: %s\nsource: %s\n", Utf8(caption).c_str(), Utf8(source).c_str());
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return caption == L"KOVRIN - メイン" && source == expectedSource ? 0 : 1;
}

int Quit() {
    HWND window = WaitForMainWindow();
    HWND quit = window != nullptr ? FindWindowExW(window, nullptr, L"Button", L"終了") : nullptr;
    if (quit == nullptr) {
        std::puts("no quit button");
        return 1;
    }
    PostMessageW(quit, BM_CLICK, 0, 0);
    return 0;
}

// The open-file dialog the main window owns, once it is shown; nothing after about 30 seconds.
HWND WaitForOpenDialog(HWND owner) {
    for (int tries = 0; tries < 600; ++tries) {
        for (HWND dialog = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); dialog != nullptr;
             dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) {
            if (GetWindow(dialog, GW_OWNER) == owner && IsWindowVisible(dialog)) return dialog;
        }
        Sleep(50);
    }
    return nullptr;
}

int Browse() {
    HWND window = WaitForMainWindow();
    HWND browse = window != nullptr ? FindWindowExW(window, nullptr, L"Button", L"参照...") : nullptr;
    if (browse == nullptr) {
        std::puts("no browse button");
        return 1;
    }
    PostMessageW(browse, BM_CLICK, 0, 0);
    HWND dialog = WaitForOpenDialog(window);
    std::printf("open dialog: %s\n", dialog != nullptr ? Utf8(TextOf(dialog)).c_str() : "<none>");
    if (dialog != nullptr) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    for (int tries = 0; dialog != nullptr && IsWindow(dialog) && tries < 600; ++tries) Sleep(50);
    HWND quit = FindWindowExW(window, nullptr, L"Button", L"終了");
    if (quit != nullptr) PostMessageW(quit, BM_CLICK, 0, 0);
    return dialog != nullptr && quit != nullptr ? 0 : 1;
}

int Version(const wchar_t* program) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &ignored);
    std::vector<char> record(size);
    if (size == 0 || !GetFileVersionInfoW(program, 0, size, record.data())) {
        std::puts("no version record");
        return 1;
    }
    bool expected = true;
    for (const auto& [name, value] :
         {std::pair{L"ProductName", L"KOVRIN"}, std::pair{L"InternalName", L"KOVRIN"},
          std::pair{L"FileVersion", L"1.0"}, std::pair{L"ProductVersion", L"1.0"}}) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041103a4\\") + name;
        wchar_t* found = nullptr;
        UINT length = 0;
        const bool present =
            VerQueryValueW(record.data(), key.c_str(), reinterpret_cast<void**>(&found), &length) &&
            length > 0;
        const std::wstring text = present ? std::wstring(found) : L"<missing>";
        std::printf("%s: %s\n", Utf8(name).c_str(), Utf8(text).c_str());
        expected = expected && text == value;
    }
    return expected ? 0 : 1;
}

int Load(const wchar_t* library) {
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    std::printf("%s\n", module != nullptr ? "loaded" : "not loaded");
    if (module == nullptr) return 1;
    FreeLibrary(module);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"close") return Close(argc > 2 ? argv[2] : L"");
    if (mode == L"quit") return Quit();
    if (mode == L"browse") return Browse();
    if (mode == L"version" && argc > 2) return Version(argv[2]);
    if (mode == L"load" && argc > 2) return Load(argv[2]);
    std::fputs(
        "usage: kovrin-test-window-probe close [SOURCE] | quit | browse | version PROGRAM.exe | load "
        "LIBRARY.dll\n",
        stderr);
    return 2;
}
