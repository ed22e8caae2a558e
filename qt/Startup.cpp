#include "qt/Startup.h"

#include <QString>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "qt/Application.h"
#include "qt/KovrinMain.h"

namespace kovrin::qt {

namespace {

void Report(const std::optional<KovrinApplication>& application, const std::string& message) {
    if (application) {
        ShowErrorBox(QString::fromStdString(message));
    } else {
        // Without an application object there is no box to show it in.
        std::fprintf(stderr, "KOVRIN: %s\n", message.c_str());
    }
}

}  // namespace

int Start(int& argc, char** argv, const std::function<void()>& beforeLoop) {
    std::optional<KovrinApplication> application;
    try {
        application.emplace(argc, argv);
        const auto window = std::make_unique<TfrmKovrin>(nullptr);
        frmKovrin = window.get();
        if (beforeLoop) beforeLoop();
        window->show();
        QApplication::exec();
        frmKovrin = nullptr;
    } catch (const std::exception& error) {
        frmKovrin = nullptr;
        Report(application, error.what());
    } catch (...) {
        frmKovrin = nullptr;
        Report(application, "予期しないエラーが発生しました。");
    }
    return 0;
}

}  // namespace kovrin::qt
