#include "qt/Startup.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messages/Messages.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "qt/Application.h"
#include "qt/KovrinMain.h"
#include "qt/TextBytes.h"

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

}  // namespace

int Start(int argc, char** argv, const std::function<void(TfrmKovrin&)>& beforeLoop) {
    // Before any file is opened: a file must never take the number of a closed standard stream,
    // where Qt's messages to standard error would go into it.
    platform::PrepareStandardStreams();
    // Qt keeps its arguments for as long as the application object lives.
    char programName[] = "kovrin";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : programName, nullptr};

    std::optional<KovrinApplication> application;
    try {
        application.emplace(qtArgc, qtArgv);
        const std::unique_ptr<FileService> files = platform::MakeFileService();
        const text::SystemTextEncoder encoder;
        // At once, without closing the window: exit handlers run and buffered output is flushed.
        TfrmKovrin window({*files, encoder, [](int status) { std::exit(status); }});
        // On Linux an argument is a path's bytes as they are.
        const std::vector<std::filesystem::path> arguments(argv + std::min(argc, 1), argv + argc);
        window.TakeStartArguments(arguments);
        if (beforeLoop) beforeLoop(window);
        window.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        Report(application, error.what());
    } catch (...) {
        Report(application, std::string(messages::kUnexpectedError));
    }
    return 0;
}

}  // namespace kovrin::qt
