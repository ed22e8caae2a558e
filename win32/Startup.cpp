#include "win32/Startup.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "messages/Messages.h"
#include "win32/MainWindow.h"
#include "win32/WideText.h"

namespace kovrin::win32 {

namespace {

void ShowStartError(const TfrmKovrin* window, std::wstring_view message) {
    SystemDialogs().ShowError(window != nullptr ? window->Handle() : nullptr, message);
}

}  // namespace

std::optional<std::wstring> SourceFileArgument(std::wstring_view commandLine) {
    const std::wstring line(commandLine);
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(line.c_str(), &count);
    if (arguments == nullptr) return std::nullopt;
    std::wstring argument = count >= 2 ? arguments[1] : L"";
    LocalFree(arguments);
    if (argument.empty() || argument.front() == L'-') return std::nullopt;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    return error ? argument : absolute.wstring();
}

int Start(std::wstring_view commandLine) {
    std::unique_ptr<TfrmKovrin> window;
    try {
        // The controls of common controls version 6 (the application manifest asks for it): the
        // system's visual style and the hints.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);

        window = std::make_unique<TfrmKovrin>();
        if (const std::optional<std::wstring> source = SourceFileArgument(commandLine))
            window->TakeSourceFile(*source);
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
