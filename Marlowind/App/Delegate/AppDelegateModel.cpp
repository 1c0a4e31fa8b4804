/*
 * Builds the application's long-lived services from the environment's factories on first use and
 * caches each one, then forwards the delegate's set-up, start and reopen calls to the coordinator.
 * Asking for the coordinator also builds the settings, permissions manager, authorization service
 * and updater. The status-bar and main-menu models each get only a weak reference to that
 * coordinator. Quitting checks the coordinator's upload model before calling the terminate
 * callback. A sign-in stores the session, fetches the user, and closes the authorization window
 * from a main-loop task.
 */
#include "Marlowind/App/Delegate/AppDelegateModel.h"

#include <utility>

namespace mw {

AppDelegateModel::AppDelegateModel(AppDelegateModelEnvironment environment)
    : environment_(std::move(environment)) {}

const std::shared_ptr<AppSettingsProtocol>& AppDelegateModel::settings() {
    if (!settings_) {
        settings_ = environment_.makeSettings();
    }
    return settings_;
}

const std::shared_ptr<PermissionsManagerProtocol>& AppDelegateModel::permissionsManager() {
    if (!permissionsManager_) {
        // The permissions manager is made from the settings, so asking for it builds the settings
        // first.
        permissionsManager_ = environment_.makePermissionsManager(settings());
    }
    return permissionsManager_;
}

const std::shared_ptr<AuthorizationProtocol>& AppDelegateModel::authorizationService() {
    if (!authorizationService_) {
        authorizationService_ = environment_.makeAuthorizationService();
    }
    return authorizationService_;
}

const std::shared_ptr<SoftwareUpdaterProtocol>& AppDelegateModel::softwareUpdaterService() {
    if (!softwareUpdaterService_) {
        softwareUpdaterService_ = environment_.makeSoftwareUpdaterService();
    }
    return softwareUpdaterService_;
}

const std::shared_ptr<MainMenuManagerProtocol>& AppDelegateModel::mainMenuManager() {
    if (!mainMenuManager_) {
        mainMenuManager_ = environment_.makeMainMenuManager();
    }
    return mainMenuManager_;
}

const std::shared_ptr<MainCoordinator>& AppDelegateModel::coordinator() {
    if (!coordinator_) {
        // Built one after the other, in this order (argument order is not defined).
        auto builtSettings = settings();
        auto permissions = permissionsManager();
        auto authorization = authorizationService();
        auto updater = softwareUpdaterService();
        auto log = environment_.makeCoordinatorLog();
        coordinator_ = MainCoordinator::make(
            MainCoordinatorEnvironment{
                environment_.mainLoop, environment_.windowSystem, environment_.application,
                environment_.makeCaptureDeviceManager, environment_.makeAudioManager},
            std::move(permissions), std::move(builtSettings), std::move(authorization),
            std::move(updater), std::move(log));
        // hasSession is left null here, so createUploadWindow supplies one that asks the
        // authorization service whether it holds a session.
        coordinator_->useUploadEnvironment(
            UploadEnvironment{environment_.makeUploadService, environment_.openUrl,
                              environment_.webAppBaseAddress, nullptr});
    }
    return coordinator_;
}

const std::shared_ptr<StatusBarViewModel>& AppDelegateModel::statusBarViewModel() {
    if (!statusBarViewModel_) {
        // Only a weak reference to the coordinator goes to the status-bar model, so that model
        // does not extend the coordinator's lifetime through this handle.
        std::weak_ptr<BaseCoordinatorProtocol> built = coordinator();
        std::weak_ptr<AppDelegateModel> weak = weak_from_this();
        statusBarViewModel_ = std::make_shared<StatusBarViewModel>(
            environment_.mainLoop, std::move(built), authorizationService(),
            softwareUpdaterService(), [weak] {
                if (const auto self = weak.lock()) {
                    self->quit();
                }
            });
    }
    return statusBarViewModel_;
}

const std::shared_ptr<MainMenuViewModel>& AppDelegateModel::mainMenuViewModel() {
    if (!mainMenuViewModel_) {
        std::weak_ptr<BaseCoordinatorProtocol> built = coordinator();
        mainMenuViewModel_ =
            MainMenuViewModel::make(environment_.mainLoop, softwareUpdaterService(),
                                    authorizationService(), mainMenuManager(), std::move(built),
                                    environment_.webAppBaseAddress, environment_.openUrl);
    }
    return mainMenuViewModel_;
}

void AppDelegateModel::quit() {
    const auto& upload = coordinator()->uploadViewModel();
    // Quitting stops only when all of these hold: an upload model exists, it is uploading, a
    // confirm callback was given, and that callback answered false. With no confirm callback,
    // quitting goes ahead even during an upload.
    if (upload && upload->isUploading() && environment_.confirmQuitDuringUpload &&
        !environment_.confirmQuitDuringUpload()) {
        return;
    }
    // Without a terminate callback, quitting does nothing.
    if (environment_.terminate) {
        environment_.terminate();
    }
}

void AppDelegateModel::didFinishLaunching() {
    environment_.application.setDockIconHidden(false);
    mainMenuManager()->trimMainMenu();
    mainMenuManager()->observeMainMenu();
}

void AppDelegateModel::setUp(std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater) {
    // In C++17 coordinator() is evaluated before the arguments, so the coordinator exists before
    // statusBarViewModel() asks for it, and both calls get the same cached instance.
    coordinator()->setUp(std::move(statusBarIconUpdater), statusBarViewModel()->uploadUpdater());
}

void AppDelegateModel::start() {
    coordinator()->start();
}

void AppDelegateModel::reopen() {
    coordinator()->reopen();
}

void AppDelegateModel::handleSession(const std::string& sessionId) {
    authorizationService()->setSessionId(sessionId);
    // The progress flag is set before the user fetch and cleared on any reply, whether or not a
    // user came back.
    coordinator()->setLoginInProgress(true);
    std::weak_ptr<AppDelegateModel> weak = weak_from_this();
    authorizationService()->me([weak](const std::optional<AppUserDto>& user) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->coordinator()->setLoginInProgress(false);
        if (user) {
            // The window is closed from a fresh main-loop task, not inside the fetch callback, and
            // only when a user was returned.
            self->environment_.mainLoop.async([weak] {
                if (auto model = weak.lock()) {
                    // Its close closure brings the record selection back.
                    model->coordinator()->closeAuthorization();
                }
            });
        }
    });
}

}  // namespace mw
