#include "win32/Startup.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

#include "messages/Messages.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "win32/MainWindow.h"
#include "win32/WideText.h"

namespace kovrin::win32 {

namespace {

void ShowStartError(const TfrmKovrin* window, std::wstring_view message) {
    SystemDialogs().ShowError(window != nullptr ? window->Handle() : nullptr, message);
}

}  // namespace

std::vector<std::filesystem::path> Arguments(std::wstring_view commandLine) {
    const std::wstring line(commandLine);
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    if (split == nullptr) return {};
    // The wide arguments as they are: a path is made from its UTF-16 directly.
    std::vector<std::filesystem::path> arguments(split + std::min(count, 1), split + count);
    LocalFree(split);
    return arguments;
}

int Start(std::wstring_view commandLine) {
    // Before the window, which uses them: they outlive it.
    std::unique_ptr<FileService> files;
    const text::SystemTextEncoder encoder;
    std::unique_ptr<TfrmKovrin> window;
    try {
        // The controls of common controls version 6 (the application manifest asks for it): the
        // system's visual style and the hints.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);

        files = platform::MakeFileService();
        // At once, without closing the window: exit handlers run and buffered output is flushed.
        const form::Services services{*files, encoder, [](int status) { std::exit(status); }};
        window = std::make_unique<TfrmKovrin>(services, std::make_unique<SystemDialogs>());
        window->TakeStartArguments(Arguments(commandLine));
        window->Show();
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (window->PreTranslate(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    } catch (const std::exception& error) {
        ShowStartError(window.get(), WideFromUtf8OrReplace(error.what()));
    } catch (...) {
        ShowStartError(window.get(), WideFromUtf8OrReplace(messages::kUnexpectedError));
    }
    return 0;
}

}  // namespace kovrin::win32
