/*
 * Builds and runs the main menu's model: make() registers it as the authorization service's
 * listener, and each user change updates both subjects and then trims the menu on a later
 * main-loop turn. Actions forward to the updater, the authorization service, the coordinator or
 * the address opener, each skipped when that collaborator is missing.
 */
#include "Marlowind/StatusBar/MainMenuViewModel.h"

#include <utility>

namespace mw {

std::shared_ptr<MainMenuViewModel> MainMenuViewModel::make(
    fnd::MainLoop& mainLoop, std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
    std::shared_ptr<AuthorizationProtocol> authorizationService,
    std::shared_ptr<MainMenuManagerProtocol> mainMenuManager,
    std::weak_ptr<BaseCoordinatorProtocol> coordinator, std::string webAppBaseAddress,
    UrlOpener openUrl) {
    std::shared_ptr<MainMenuViewModel> model(new MainMenuViewModel(
        mainLoop, std::move(softwareUpdaterService), std::move(authorizationService),
        std::move(mainMenuManager), std::move(coordinator), std::move(webAppBaseAddress),
        std::move(openUrl)));
    // The listener captures only a weak pointer, so it never keeps the model alive; once the model
    // is gone, user changes are dropped.
    std::weak_ptr<MainMenuViewModel> weak = model;
    model->authorizationService_->setListener(
        std::make_shared<AuthorizationListener>([weak](const std::optional<AppUserDto>& user) {
            if (auto self = weak.lock()) {
                self->userChanged(user);
            }
        }));
    return model;
}

MainMenuViewModel::MainMenuViewModel(
    fnd::MainLoop& mainLoop, std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
    std::shared_ptr<AuthorizationProtocol> authorizationService,
    std::shared_ptr<MainMenuManagerProtocol> mainMenuManager,
    std::weak_ptr<BaseCoordinatorProtocol> coordinator, std::string webAppBaseAddress,
    UrlOpener openUrl)
    : mainLoop_(mainLoop),
      softwareUpdaterService_(std::move(softwareUpdaterService)),
      authorizationService_(std::move(authorizationService)),
      mainMenuManager_(std::move(mainMenuManager)),
      coordinator_(std::move(coordinator)),
      webAppBaseAddress_(std::move(webAppBaseAddress)),
      openUrl_(std::move(openUrl)) {
    // Seeds the session flag from the service at construction; currentUser stays empty until the
    // listener's first call.
    hasSession.send(authorizationService_->hasSessionId());
}

std::optional<std::string> MainMenuViewModel::userEntryText() const {
    const auto user = currentUser.value();
    if (!user) {
        return std::nullopt;
    }
    // A user with an empty first name shows the "main.menu.logout" key instead of an e-mail; no
    // user gives nullopt, so no entry.
    return user->firstName.empty() ? std::string("main.menu.logout") : user->email;
}

void MainMenuViewModel::userChanged(const std::optional<AppUserDto>& user) {
    // hasSession is sent before currentUser, so a subscriber to currentUser already reads the
    // matching session flag.
    hasSession.send(user.has_value());
    currentUser.send(user);
    std::weak_ptr<MainMenuManagerProtocol> manager = mainMenuManager_;
    // Trimming is posted rather than run at once, and through a weak pointer, so a manager
    // destroyed before that turn is skipped.
    mainLoop_.async([manager] {
        if (auto live = manager.lock()) {
            live->trimMainMenu();
        }
    });
}

void MainMenuViewModel::logout() {
    std::weak_ptr<BaseCoordinatorProtocol> coordinator = coordinator_;
    // The plain pointer relies on the main loop outliving the model, as the threading contract
    // requires.
    fnd::MainLoop* loop = &mainLoop_;
    // The logout result is ignored: once the completion runs, the authorization screen is shown on
    // a later main-loop turn if the coordinator still exists.
    authorizationService_->logout([coordinator, loop](const std::optional<AppUserDto>&) {
        loop->async([coordinator] {
            if (auto live = coordinator.lock()) {
                live->showAuthorization();
            }
        });
    });
}

void MainMenuViewModel::openWhatsNew() {
    if (openUrl_) {
        openUrl_(webAppBaseAddress_);
    }
}

void MainMenuViewModel::checkForUpdates() {
    if (softwareUpdaterService_) {
        softwareUpdaterService_->checkForUpdates(false);
    }
}

void MainMenuViewModel::openEditor() {
    if (openUrl_) {
        // Opens the same base address as openWhatsNew.
        openUrl_(webAppBaseAddress_);
    }
}

}  // namespace mw
