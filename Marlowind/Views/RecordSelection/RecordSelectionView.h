#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Selection/RecordSelectionViewModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;

namespace mw {

// The floating selection toolbar: the display, window, area and device modes (the display and
// window buttons also open their menus), the microphone with its menu and level meter, the
// settings menu and the close button. Every control has an accessible name and a tooltip and
// is reached with Tab; Escape ends whatever mode runs and leaves the toolbar open.
//
// THREADING CONTRACT: GUI thread only.
class RecordSelectionView final : public QWidget {
public:
    explicit RecordSelectionView(std::shared_ptr<RecordSelectionViewModel> viewModel);

    // The menus, for the views that open them under the pointer and for tests.
    QMenu* displayMenu() const { return displayMenu_; }
    QMenu* windowMenu() const { return windowMenu_; }
    QMenu* microphoneMenu() const { return microphoneMenu_; }
    QMenu* settingsMenu() const { return settingsMenu_; }
    QMenu* deviceMenu() const { return deviceMenu_; }

    // The texts of the countdown entries: "No countdown", "1 second", "3 seconds".
    static QString countdownText(int seconds);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QToolButton* addButton(const QString& accessibleName, const QString& text,
                           const QString& iconName, const QString& toolTip);
    void bindModeButton(QToolButton* button, const fnd::CurrentValueSubject<bool>& pressed);
    void fillDisplayMenu();
    void fillWindowMenu();
    void fillMicrophoneMenu();
    void fillSettingsMenu();
    void fillDeviceMenu();
    void refreshMicrophone();

    std::shared_ptr<RecordSelectionViewModel> viewModel_;
    QToolButton* microphone_ = nullptr;
    QProgressBar* level_ = nullptr;
    QLabel* updateHint_ = nullptr;
    QMenu* displayMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* microphoneMenu_ = nullptr;
    QMenu* settingsMenu_ = nullptr;
    QMenu* deviceMenu_ = nullptr;
    bool observing_ = false;
    fnd::CancellableSet cancellables_;
};

}  // namespace mw
