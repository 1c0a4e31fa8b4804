#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Permissions/GrantAccessViewModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace mw {

// The permission window's content: a row per permission (a check mark once granted, an
// exclamation mark while missing, its title and description, and the button that asks for it)
// and the continue button, usable once both are granted.
//
// THREADING CONTRACT: GUI thread only.
class GrantAccessView final : public QWidget {
public:
    explicit GrantAccessView(std::shared_ptr<GrantAccessViewModel> model);

private:
    struct Row {
        QLabel* mark = nullptr;
        QLabel* description = nullptr;
        QPushButton* button = nullptr;
    };
    Row addRow(const char* titleKey, const char* descriptionKey, const char* actionKey);
    void render();

    std::shared_ptr<GrantAccessViewModel> model_;
    Row recording_;
    Row accessibility_;
    QPushButton* continueButton_ = nullptr;
    fnd::Cancellable subscription_;
};

}  // namespace mw
