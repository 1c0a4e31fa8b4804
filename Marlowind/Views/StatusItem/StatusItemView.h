#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/StatusBar/MainMenuViewModel.h"
#include "Marlowind/StatusBar/StatusBarIconUpdater.h"
#include "Marlowind/StatusBar/StatusBarViewModel.h"
#include "Marlowind/StatusBar/UserPictureModel.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QAction;

namespace mw {

// The status item: the tray icon (StatusNotifierItem where a host runs, the XEmbed tray
// otherwise) with the icon updater's image, and its menu. The status menu's entries come
// first (upload state, the three record entries, check for updates, and the update on offer
// while there is one); the main menu's entries
// follow as a section of the same menu (Linux has no application menu bar): the signed-in
// user (with the user's picture, or the initials while it loads or when it cannot be had) with
// log out while there is one, what's new, check for updates, open the web editor; quit ends
// the menu. A left click opens the menu too.
//
// THREADING CONTRACT: GUI thread only.
class StatusItemView {
public:
    StatusItemView(std::shared_ptr<StatusBarIconUpdater> iconUpdater,
                   std::shared_ptr<StatusBarViewModel> statusBar,
                   std::shared_ptr<MainMenuViewModel> mainMenu,
                   std::shared_ptr<UserPictureModel> userPicture = nullptr);
    ~StatusItemView();
    StatusItemView(const StatusItemView&) = delete;
    StatusItemView& operator=(const StatusItemView&) = delete;

    // Puts the icon into the tray and calls `didAppear` once it is there (at once where the
    // desktop has no tray: the windows must come up all the same). Returns whether a tray
    // took the icon.
    bool show(const std::function<void()>& didAppear);

    QMenu& menu() { return menu_; }
    // What the update entry does: bring the update window to the front.
    void setShowUpdate(std::function<void()> showUpdate) { showUpdate_ = std::move(showUpdate); }

private:
    void buildMenu();
    void renderUploadEntry();
    void renderUpdateEntry();
    void renderUserSection();
    void renderUserPicture();

    std::shared_ptr<StatusBarIconUpdater> iconUpdater_;
    std::shared_ptr<StatusBarViewModel> statusBar_;
    std::shared_ptr<MainMenuViewModel> mainMenu_;
    std::shared_ptr<UserPictureModel> userPicture_;  // none: the entry has no picture
    QMenu menu_;
    QMenu userMenu_;
    QSystemTrayIcon trayIcon_;
    QAction* uploadEntry_ = nullptr;
    QAction* updateEntry_ = nullptr;
    std::function<void()> showUpdate_;
    QAction* userSection_ = nullptr;
    QAction* userEntry_ = nullptr;
    fnd::Cancellable iconSubscription_;
    fnd::Cancellable syncSubscription_;
    fnd::Cancellable redrawSubscription_;
    fnd::Cancellable sessionSubscription_;
    fnd::Cancellable userSubscription_;
    fnd::Cancellable pictureSubscription_;
};

}  // namespace mw
