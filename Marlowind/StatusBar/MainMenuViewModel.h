#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/Service/AuthorizationProtocol.h"
#include "Marlowind/StatusBar/MainMenuManagerProtocol.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mw {

// The main menu's model: the signed-in user with a log-out entry (shown while there is a
// session and a user), what's new, check for updates and open the web editor. On Linux these
// entries form a section of the tray menu. The model is the authorization service's listener
// from its construction on.
//
// THREADING CONTRACT: main thread only; the main loop must outlive the model.
class MainMenuViewModel : public std::enable_shared_from_this<MainMenuViewModel> {
public:
    // Opens an address in the default browser.
    using UrlOpener = std::function<void(const std::string& url)>;

    // Built through make(): the listener holds the model weakly.
    static std::shared_ptr<MainMenuViewModel> make(
        fnd::MainLoop& mainLoop, std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
        std::shared_ptr<AuthorizationProtocol> authorizationService,
        std::shared_ptr<MainMenuManagerProtocol> mainMenuManager,
        std::weak_ptr<BaseCoordinatorProtocol> coordinator, std::string webAppBaseAddress,
        UrlOpener openUrl);

    fnd::CurrentValueSubject<bool> hasSession{false};
    fnd::CurrentValueSubject<std::optional<AppUserDto>> currentUser{std::nullopt};

    // The user section is shown while both hold.
    bool showsUserSection() const { return hasSession.value() && currentUser.value().has_value(); }
    // The user entry's text: the e-mail address, or the "main.menu.logout" key for a user
    // without a first name.
    std::optional<std::string> userEntryText() const;

    void logout();
    void openWhatsNew();
    void checkForUpdates();
    void openEditor();

private:
    MainMenuViewModel(fnd::MainLoop& mainLoop,
                      std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
                      std::shared_ptr<AuthorizationProtocol> authorizationService,
                      std::shared_ptr<MainMenuManagerProtocol> mainMenuManager,
                      std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                      std::string webAppBaseAddress, UrlOpener openUrl);
    void userChanged(const std::optional<AppUserDto>& user);

    fnd::MainLoop& mainLoop_;
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService_;
    std::shared_ptr<AuthorizationProtocol> authorizationService_;
    std::shared_ptr<MainMenuManagerProtocol> mainMenuManager_;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::string webAppBaseAddress_;
    UrlOpener openUrl_;
};

// Linux has no application main menu bar: trimming and watching it have nothing to do.
//
// THREADING CONTRACT: stateless.
class TrayMainMenuManager final : public MainMenuManagerProtocol {
public:
    void trimMainMenu() override {}
    void observeMainMenu() override {}
};

}  // namespace mw
