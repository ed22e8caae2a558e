#include "win32/Startup.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <memory>

#include "win32/MainWindow.h"
#include "win32/WideText.h"

namespace kovrin::win32 {

namespace {

void ShowStartError(const TfrmKovrin* window, std::wstring_view message) {
    SystemDialogs().ShowError(window != nullptr ? window->Handle() : nullptr, message);
}

}  // namespace

int Start() {
    std::unique_ptr<TfrmKovrin> window;
    try {
        // The controls of common controls version 6 (the application manifest asks for it): the
        // system's visual style and the hints.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);

        window = std::make_unique<TfrmKovrin>();
        window->Show();
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (window->PreTranslate(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    } catch (const std::exception& error) {
        ShowStartError(window.get(), WideFromUtf8(error.what()));
    } catch (...) {
        ShowStartError(window.get(), L"予期しないエラーが発生しました。");
    }
    return 0;
}

}  // namespace kovrin::win32
