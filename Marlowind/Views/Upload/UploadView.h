#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Upload/UploadViewModel.h"

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace mw {

class ProgressRing;

// The upload window's content, one screen per shown state: the form (name, kind, workspace,
// Cancel and Upload), the progress ring with "Open in the Editor", the error with "Try again",
// and the completion. Every control carries an accessible name (its label or text).
//
// THREADING CONTRACT: GUI thread only.
class UploadView final : public QWidget {
public:
    explicit UploadView(std::shared_ptr<UploadViewModel> model);

private:
    QWidget* makeFormScreen();
    QWidget* makeProgressScreen();
    QWidget* makeErrorScreen();
    QWidget* makeCompleteScreen();
    void subscribe();
    void showScreen(UploadViewModel::StateMode mode);
    void renderWorkspaces(const std::vector<UploadWorkspaceInfoDto>& workspaces);
    void renderCurrentWorkspace();
    void renderButtons();

    std::shared_ptr<UploadViewModel> model_;
    QStackedLayout* screens_ = nullptr;
    QWidget* formScreen_ = nullptr;
    QWidget* progressScreen_ = nullptr;
    QWidget* errorScreen_ = nullptr;
    QWidget* completeScreen_ = nullptr;
    QWidget* emptyScreen_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QComboBox* capturePicker_ = nullptr;
    QComboBox* workspacePicker_ = nullptr;
    QPushButton* uploadButton_ = nullptr;
    QPushButton* progressEditorButton_ = nullptr;
    ProgressRing* ring_ = nullptr;
    std::vector<UploadWorkspaceInfoDto> workspaces_;
    fnd::CancellableSet subscriptions_;
};

}  // namespace mw
