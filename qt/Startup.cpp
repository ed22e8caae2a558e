#include "qt/Startup.h"

#include <QString>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "messages/Messages.h"
#include "qt/Application.h"
#include "qt/KovrinMain.h"
#include "qt/TextBytes.h"
#include "platform/Unicode.h"

namespace kovrin::qt {

namespace {

void Report(const std::optional<KovrinApplication>& application, const std::string& message) {
    if (application) {
        ShowErrorBox(WidgetText(std::string_view(message)));
    } else {
        // Without an application object there is no box to show it in.
        std::fprintf(stderr, "KOVRIN: %s\n", message.c_str());
    }
}

// The source file named on the command line, made absolute as the open-file dialog gives it.
std::optional<QString> SourceFileArgument(int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr) return std::nullopt;
    const std::string argument = argv[1];
    if (argument.empty() || argument.front() == '-') return std::nullopt;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    const std::u16string shown = text::Utf16FromPathOrReplace(error ? std::filesystem::path(argument) : absolute);
    return WidgetText(std::u16string_view(shown));
}

}  // namespace

int Start(int argc, char** argv, const std::function<void()>& beforeLoop) {
    // Qt keeps its arguments for as long as the application object lives.
    char programName[] = "kovrin";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : programName, nullptr};

    std::optional<KovrinApplication> application;
    try {
        application.emplace(qtArgc, qtArgv);
        const auto window = std::make_unique<TfrmKovrin>(nullptr);
        frmKovrin = window.get();
        if (const std::optional<QString> source = SourceFileArgument(argc, argv))
            window->TakeSourceFile(*source);
        if (beforeLoop) beforeLoop();
        window->show();
        QApplication::exec();
        frmKovrin = nullptr;
    } catch (const std::exception& error) {
        frmKovrin = nullptr;
        Report(application, error.what());
    } catch (...) {
        frmKovrin = nullptr;
        Report(application, std::string(messages::kUnexpectedError));
    }
    return 0;
}

}  // namespace kovrin::qt
