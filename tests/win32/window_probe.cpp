// Works kovrin.exe from outside, as a user or the system would, for the checks of the Windows
// package and installer:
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
//   kovrin-test-window-probe shortcut LINK.lnk
//                                      prints the target, arguments, working folder and
//                                      description of a shortcut
//   kovrin-test-window-probe sendto LINK.lnk FILE
//                                      starts the shortcut's target with FILE, as "Send to" does
//   kovrin-test-window-probe openwith PROGID FILE
//                                      opens FILE with the file type PROGID, as "Open with" does
//                                      once the user has picked that program
//         (sendto and openwith print the caption and the two path boxes of the window the program
//         shows, close it by its close box and print the program's exit status)
//   kovrin-test-window-probe products UPGRADE_CODE
//                                      prints every installed product of the upgrade code: its
//                                      name, version, publisher and icon
// Prints what it finds; exit status 0 when all was as expected, 1 otherwise.
#include <windows.h>

#include <msi.h>
#include <shlobj.h>

#include <cstdio>
#include <iterator>
#include <optional>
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

// The text of an edit box of another process.
std::wstring BoxText(HWND box) {
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    if (box != nullptr)
        SendMessageTimeoutW(box, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &length);
    return text;
}

// The source box and the save box, the window's first two edit boxes.
HWND SourceBox(HWND window) {
    return FindWindowExW(window, nullptr, L"Edit", nullptr);
}

HWND SaveBox(HWND window) {
    HWND source = SourceBox(window);
    return source != nullptr ? FindWindowExW(window, source, L"Edit", nullptr) : nullptr;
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
    const std::wstring source = BoxText(SourceBox(window));
    std::printf("caption: %s\nsource: %s\n", Utf8(caption).c_str(), Utf8(source).c_str());
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return caption == L"KOVRIN - メイン" && source == expectedSource ? 0 : 1;
}

// Presses the window's button of that caption; false when it has none.
bool Press(HWND window, const wchar_t* caption) {
    HWND button = window != nullptr ? FindWindowExW(window, nullptr, L"Button", caption) : nullptr;
    if (button == nullptr) {
        std::printf("no button %s\n", Utf8(caption).c_str());
        return false;
    }
    PostMessageW(button, BM_CLICK, 0, 0);
    return true;
}

int Quit() {
    return Press(WaitForMainWindow(), L"終了") ? 0 : 1;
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
    if (!Press(window, L"参照...")) return 1;
    HWND dialog = WaitForOpenDialog(window);
    std::printf("open dialog: %s\n", dialog != nullptr ? Utf8(TextOf(dialog)).c_str() : "<none>");
    if (dialog != nullptr) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    for (int tries = 0; dialog != nullptr && IsWindow(dialog) && tries < 600; ++tries) Sleep(50);
    const bool quit = Press(window, L"終了");
    return dialog != nullptr && quit ? 0 : 1;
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

// The main window of the process, once it shows; nothing when the process ends first or after
// about 30 seconds.
HWND WaitForMainWindowOf(HANDLE process) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{GetProcessId(process), nullptr};
    for (int tries = 0; tries < 600 && search.found == nullptr; ++tries) {
        EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* wanted = reinterpret_cast<Search*>(parameter);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t kind[32] = {};
                GetClassNameW(window, kind, 32);
                if (owner != wanted->processId || std::wstring(kind) != L"TfrmKovrin" ||
                    !IsWindowVisible(window))
                    return TRUE;
                wanted->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr && WaitForSingleObject(process, 50) == WAIT_OBJECT_0) break;
    }
    return search.found;
}

// Prints the caption and the path boxes of the window the process shows, closes it by its close
// box and prints the exit status. 0 when the window showed and the program ended with 0.
int ReadAndClose(HANDLE process) {
    HWND window = WaitForMainWindowOf(process);
    if (window == nullptr) {
        std::puts("no main window");
        return 1;
    }
    std::printf("caption: %s\nsource: %s\nsave: %s\n", Utf8(TextOf(window)).c_str(),
                Utf8(BoxText(SourceBox(window))).c_str(), Utf8(BoxText(SaveBox(window))).c_str());
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    DWORD status = 1;
    if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &status)) {
        std::puts("the program did not end");
        return 1;
    }
    std::printf("status: %lu\n", status);
    return status == 0 ? 0 : 1;
}

// Starts `program` with the command line (in `folder` when one is given) and reads its window as
// ReadAndClose does.
int StartAndRead(const wchar_t* program, std::wstring commandLine, const std::wstring& folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        std::printf("could not start %s (%lu)\n", Utf8(commandLine).c_str(), GetLastError());
        return 1;
    }
    CloseHandle(started.hThread);
    const int result = ReadAndClose(started.hProcess);
    CloseHandle(started.hProcess);
    return result;
}

struct Shortcut {
    std::wstring target;
    std::wstring arguments;
    std::wstring folder;
    std::wstring description;
};

// What a shortcut file holds; nothing when it cannot be read.
std::optional<Shortcut> ReadShortcut(const wchar_t* path) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return std::nullopt;
    std::optional<Shortcut> shortcut;
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path, STGM_READ))) {
        wchar_t target[MAX_PATH] = {}, arguments[1024] = {}, folder[MAX_PATH] = {}, description[1024] = {};
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
        link->GetArguments(arguments, 1024);
        link->GetWorkingDirectory(folder, MAX_PATH);
        link->GetDescription(description, 1024);
        shortcut = Shortcut{target, arguments, folder, description};
    }
    if (file != nullptr) file->Release();
    if (link != nullptr) link->Release();
    CoUninitialize();
    return shortcut;
}

int PrintShortcut(const wchar_t* path) {
    const std::optional<Shortcut> shortcut = ReadShortcut(path);
    if (!shortcut) {
        std::puts("no shortcut");
        return 1;
    }
    std::printf("target: %s\narguments: %s\nfolder: %s\ndescription: %s\n", Utf8(shortcut->target).c_str(),
                Utf8(shortcut->arguments).c_str(), Utf8(shortcut->folder).c_str(),
                Utf8(shortcut->description).c_str());
    return 0;
}

// "Send to" starts the shortcut's target with the chosen file after the shortcut's arguments.
int SendTo(const wchar_t* path, const wchar_t* file) {
    const std::optional<Shortcut> shortcut = ReadShortcut(path);
    if (!shortcut) {
        std::puts("no shortcut");
        return 1;
    }
    std::wstring commandLine = L"\"" + shortcut->target + L"\" ";
    if (!shortcut->arguments.empty()) commandLine += shortcut->arguments + L" ";
    commandLine += L"\"" + std::wstring(file) + L"\"";
    return StartAndRead(shortcut->target.c_str(), commandLine, shortcut->folder);
}

// "Open with", once the user has picked the program: the file type's open command, with the file
// in place of "%1". It is read from the user's own classes, where a per-user installer writes it
// (Wine's shell does not look there).
int OpenWith(const wchar_t* progId, const wchar_t* file) {
    const std::wstring key = L"Software\\Classes\\" + std::wstring(progId) + L"\\shell\\open\\command";
    wchar_t command[2048] = {};
    DWORD size = sizeof command;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, command, &size) !=
        ERROR_SUCCESS) {
        std::puts("no open command");
        return 1;
    }
    std::wstring line = command;
    const std::size_t placeholder = line.find(L"%1");
    if (placeholder == std::wstring::npos) {
        std::puts("the open command takes no file");
        return 1;
    }
    line.replace(placeholder, 2, file);
    std::printf("command: %s\n", Utf8(line).c_str());
    return StartAndRead(nullptr, line, L"");
}

std::wstring ProductInfo(const wchar_t* product, const wchar_t* property) {
    wchar_t value[1024] = {};
    DWORD length = 1024;
    return MsiGetProductInfoW(product, property, value, &length) == ERROR_SUCCESS ? value : L"<none>";
}

int Products(const wchar_t* upgradeCode) {
    wchar_t product[39] = {};
    for (DWORD index = 0; MsiEnumRelatedProductsW(upgradeCode, 0, index, product) == ERROR_SUCCESS; ++index) {
        const std::wstring icon = ProductInfo(product, INSTALLPROPERTY_PRODUCTICON);
        const bool iconFile = GetFileAttributesW(icon.c_str()) != INVALID_FILE_ATTRIBUTES;
        std::printf("product: %s\nname: %s\nversion: %s\npublisher: %s\nicon: %s\n", Utf8(product).c_str(),
                    Utf8(ProductInfo(product, INSTALLPROPERTY_PRODUCTNAME)).c_str(),
                    Utf8(ProductInfo(product, INSTALLPROPERTY_VERSIONSTRING)).c_str(),
                    Utf8(ProductInfo(product, INSTALLPROPERTY_PUBLISHER)).c_str(),
                    iconFile ? "a file" : Utf8(icon).c_str());
    }
    return 0;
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
    if (mode == L"shortcut" && argc > 2) return PrintShortcut(argv[2]);
    if (mode == L"sendto" && argc > 3) return SendTo(argv[2], argv[3]);
    if (mode == L"openwith" && argc > 3) return OpenWith(argv[2], argv[3]);
    if (mode == L"products" && argc > 2) return Products(argv[2]);
    std::fputs(
        "usage: kovrin-test-window-probe close [SOURCE] | quit | browse | version PROGRAM.exe | load "
        "LIBRARY.dll\n",
        stderr);
    return 2;
}
