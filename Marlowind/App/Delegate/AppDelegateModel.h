#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Marlowind/App/Coordinator/MainCoordinator.h"
#include "Marlowind/App/Delegate/AppDelegateModelProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/App/Windowing/Application.h"
#include "Marlowind/Permissions/PermissionsManagerProtocol.h"
#include "Marlowind/Service/AuthorizationProtocol.h"
#include "Marlowind/Service/Upload/UploadServiceProtocol.h"
#include "Marlowind/StatusBar/MainMenuManagerProtocol.h"
#include "Marlowind/StatusBar/MainMenuViewModel.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"

#include <functional>
#include <memory>
#include <string>

namespace mw {

// How the application model makes the long-lived services; the process entry supplies the real
// ones, tests their fakes.
struct AppDelegateModelEnvironment {
    fnd::MainLoop& mainLoop;
    WindowSystem& windowSystem;
    Application& application;
    std::function<std::shared_ptr<AppSettingsProtocol>()> makeSettings;
    std::function<std::shared_ptr<PermissionsManagerProtocol>(std::shared_ptr<AppSettingsProtocol>)>
        makePermissionsManager;
    std::function<std::shared_ptr<AuthorizationProtocol>()> makeAuthorizationService;
    std::function<std::shared_ptr<SoftwareUpdaterProtocol>()> makeSoftwareUpdaterService;
    std::function<std::shared_ptr<MainMenuManagerProtocol>()> makeMainMenuManager;
    std::function<std::shared_ptr<CaptureDeviceManagerProtocol>()> makeCaptureDeviceManager;
    std::function<std::shared_ptr<AudioManagerProtocol>()> makeAudioManager;
    // The coordinator's log (category coordinator).
    std::function<std::shared_ptr<fnd::LogProtocol>()> makeCoordinatorLog;
    // Ends the application (the status menu's quit entry).
    std::function<void()> terminate;
    // Opens an address in the default browser, and the web application's base address the
    // main menu's entries open.
    std::function<void(const std::string&)> openUrl;
    std::string webAppBaseAddress;
    // Makes the upload window's service (one per window model).
    std::function<std::shared_ptr<UploadServiceProtocol>()> makeUploadService;
    // Asks the user whether to quit while an upload runs; true quits.
    std::function<bool()> confirmQuitDuringUpload;
};

// The application model: builds the long-lived services on first use and forwards the
// delegate's life-cycle calls to the coordinator.
//
// THREADING CONTRACT: main thread only.
class AppDelegateModel final : public AppDelegateModelProtocol,
                               public std::enable_shared_from_this<AppDelegateModel> {
public:
    explicit AppDelegateModel(AppDelegateModelEnvironment environment);

    // Shows the Dock icon, then trims the main menu and watches it.
    void didFinishLaunching() override;
    // Builds the coordinator's windows (and the coordinator, on first use).
    void setUp(std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater) override;
    void start() override;
    void reopen() override;
    // Stores the session, shows the sign-in progress while the user is fetched, and closes the
    // sign-in window once a user came back.
    void handleSession(const std::string& sessionId) override;
    // Asking for it first builds the settings, the permissions manager, the authorization
    // service, the updater, the coordinator's log and the coordinator, in that order.
    const std::shared_ptr<StatusBarViewModel>& statusBarViewModel() override;
    // The main menu's section of the tray menu; asking for it builds the main-menu manager.
    const std::shared_ptr<MainMenuViewModel>& mainMenuViewModel();

    const std::shared_ptr<AppSettingsProtocol>& settings();
    const std::shared_ptr<PermissionsManagerProtocol>& permissionsManager();
    const std::shared_ptr<MainCoordinator>& coordinator();
    const std::shared_ptr<SoftwareUpdaterProtocol>& softwareUpdaterService();
    const std::shared_ptr<AuthorizationProtocol>& authorizationService();
    const std::shared_ptr<MainMenuManagerProtocol>& mainMenuManager();

private:
    // The quit entry: while an upload runs the user is asked first (the recording's folder
    // stays on disk whatever the answer).
    void quit();

    AppDelegateModelEnvironment environment_;
    std::shared_ptr<AppSettingsProtocol> settings_;
    std::shared_ptr<PermissionsManagerProtocol> permissionsManager_;
    std::shared_ptr<MainCoordinator> coordinator_;
    std::shared_ptr<StatusBarViewModel> statusBarViewModel_;
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService_;
    std::shared_ptr<AuthorizationProtocol> authorizationService_;
    std::shared_ptr<MainMenuManagerProtocol> mainMenuManager_;
    std::shared_ptr<MainMenuViewModel> mainMenuViewModel_;
};

}  // namespace mw
