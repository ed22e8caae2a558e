#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

namespace kovrin::qt {

// The About box: the program's icon, name, version, credit line and description, with one OK
// button. It has no logic of its own; the main window makes a new one for each showing.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner);
    ~TAboutBox() override;

    TAboutBox(const TAboutBox&) = delete;
    TAboutBox& operator=(const TAboutBox&) = delete;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};

}  // namespace kovrin::qt
