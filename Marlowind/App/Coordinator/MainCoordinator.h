/*
 * Declares the coordinator and the environment it depends on. MainCoordinatorEnvironment lends
 * references to the main loop, window system and application, plus factories for the capture
 * device and audio managers. MainCoordinator implements BaseCoordinatorProtocol, is built only
 * through make as a shared object, and keeps every window in an identifier-keyed map next to the
 * view models those windows use. The use… setters supply desktop discovery, recording backends and
 * the upload environment, which set-up and the lazy accessors rely on. One create operation per
 * identifier builds each window.
 */
#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/RepeatingTimer.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/App/Windowing/AppWindow.h"
#include "Marlowind/App/Windowing/Application.h"
#include "Marlowind/App/Windowing/WindowStateObserver.h"
#include "Marlowind/App/Windowing/WindowSystem.h"
#include "Marlowind/Audio/AudioManagerProtocol.h"
#include "Marlowind/Device/CaptureDeviceManagerProtocol.h"
#include "Marlowind/Device/DeviceMirrorViewModel.h"
#include "Marlowind/Device/DeviceScreenMirrorViewModel.h"
#include "Marlowind/Permissions/PermissionsManagerProtocol.h"
#include "Marlowind/Recording/CountdownViewModel.h"
#include "Marlowind/Recording/RecordingViewModel.h"
#include "Marlowind/Selection/KeyboardManager.h"
#include "Marlowind/Selection/MouseManager.h"
#include "Marlowind/Selection/RecordAreaFrameInfoViewModel.h"
#include "Marlowind/Selection/RecordAreaOverlayViewModel.h"
#include "Marlowind/Selection/RecordAreaViewModel.h"
#include "Marlowind/Selection/RecordFrameInfoViewOverlayModel.h"
#include "Marlowind/Selection/RecordSelectionViewModel.h"
#include "Marlowind/Selection/ScreenManager.h"
#include "Marlowind/Service/AuthorizationProtocol.h"
#include "Marlowind/Service/AuthorizationViewModel.h"
#include "Marlowind/Service/RecordedDto.h"
#include "Marlowind/StatusBar/StatusBarIconUpdater.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"
#include "Marlowind/Upload/UploadViewModel.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mw {

// The platform pieces the coordinator works with, and how it makes the services it builds on
// first use.
struct MainCoordinatorEnvironment {
    // These are references, so the main loop, window system and application must outlive the
    // coordinator.
    fnd::MainLoop& mainLoop;
    WindowSystem& windowSystem;
    Application& application;
    // Factory for the capture device manager that captureDeviceManager() holds once it is built.
    std::function<std::shared_ptr<CaptureDeviceManagerProtocol>()> makeCaptureDeviceManager;
    std::function<std::shared_ptr<AudioManagerProtocol>()> makeAudioManager;
};

// The spine of the application: owns every window and every window's view model for the whole
// run, creates each window once, shows, hides and closes them and routes between the screens.
// It only routes: what a screen does belongs to its view model.
//
// THREADING CONTRACT: main thread only. Delayed steps run as main-loop tasks and timers that
// hold the coordinator weakly.
class MainCoordinator final : public BaseCoordinatorProtocol,
                              public std::enable_shared_from_this<MainCoordinator> {
public:
    using Window = UIConstants::Window;

    // Returns a coordinator that is already subscribed to screen count and resolution changes.
    static std::shared_ptr<MainCoordinator> make(
        MainCoordinatorEnvironment environment,
        std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
        std::shared_ptr<AppSettingsProtocol> settings,
        std::shared_ptr<AuthorizationProtocol> authorizationService,
        std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
        std::shared_ptr<fnd::LogProtocol> logger);
    // Copying is disabled; the coordinator is owned only through the shared_ptr that make returns.
    MainCoordinator(const MainCoordinator&) = delete;
    MainCoordinator& operator=(const MainCoordinator&) = delete;

    // BaseCoordinatorProtocol.
    void setUp(std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater,
               UploadUpdater uploadUpdater) override;
    void start() override;
    void reopen() override;
    // Returns unknown until displayWindow has shown a main screen.
    Window latestWindow() const override { return latestWindow_; }
    void showRecordSelection(bool force, bool resetSelection) override;
    void selectRecordMode(int mode) override;
    void closeRecordSelection() override;
    void startRecording(const RecordTarget& target) override;
    void cancelRecording() override;
    void hideRecording() override;
    void showFrameInfoOverlay(const RecordTarget& target, StartRecordingClosure onStart) override;
    void showAreaSelection(StartRecordingClosure onStart) override;
    void closeAreaSelection() override;
    void showGrantAccess(bool force) override;
    void grantAccessCompleted() override;
    void showAuthorization() override;
    void setLoginInProgress(bool inProgress) override;
    void closeAuthorization() override;
    void showUpload() override;
    void closeUpload() override;
    void showDeviceMirror(const CaptureDevice& device,
                          std::shared_ptr<VideoPreviewLayer> previewLayer) override;
    void updateDeviceMirrorSize(double widthPixels, double heightPixels) override;
    void closeDeviceMirror() override;
    // Carries each identifier that displayWindow found and showed.
    fnd::Publisher<Window> windowDisplayPublisher() const override {
        return windowDisplaySubject_.publisher();
    }

    // The desktop's windows and pointer for the selection watchers; set before the selection
    // is first used (without them no window is found and the pointer is not followed).
    void useDesktopDiscovery(std::shared_ptr<DesktopWindowsProtocol> desktopWindows,
                             std::shared_ptr<PointerEventSourceProtocol> pointerEvents) {
        desktopWindows_ = std::move(desktopWindows);
        pointerEvents_ = std::move(pointerEvents);
    }
    // The desktop preparation and capture the recording bar's model is built with (before
    // setUp); without them a recording starts nothing.
    void useRecordingBackends(RecordingBackends backends) {
        recordingBackends_ = std::move(backends);
    }

    // The upload service maker, the browser and the web app's address for the upload window;
    // set before set-up (without them the window lists no workspace and uploads nothing).
    void useUploadEnvironment(UploadEnvironment environment) {
        uploadEnvironment_ = std::move(environment);
    }

    // Members (the lazy ones are built on first use).
    AppSettingsProtocol& settings() const { return *settings_; }
    PermissionsManagerProtocol& permissionsManager() const { return *permissionsManager_; }
    const std::shared_ptr<CaptureDeviceManagerProtocol>& captureDeviceManager();
    const std::shared_ptr<AudioManagerProtocol>& audioManager();
    const std::shared_ptr<AuthorizationViewModel>& authorizationViewModel() const {
        return authorizationViewModel_;
    }
    const std::shared_ptr<RecordSelectionViewModel>& recordSelectionViewModel();
    const std::shared_ptr<CountdownViewModel>& countdownViewModel();
    const std::shared_ptr<RecordingViewModel>& recordingViewModel();
    ScreenManager& screenManager();
    const std::shared_ptr<SoftwareUpdaterProtocol>& softwareUpdaterService() const {
        return softwareUpdaterService_;
    }
    const std::shared_ptr<AuthorizationProtocol>& authorizationService() const {
        return authorizationService_;
    }
    const std::shared_ptr<fnd::LogProtocol>& logger() const { return logger_; }
    const StartRecordingClosure& startRecordingClosure() const { return startRecordingClosure_; }
    const std::shared_ptr<MouseManager>& mouseManager();
    const std::shared_ptr<KeyboardManager>& keyboardManager();
    // At most one window per identifier; the per-screen area overlays are kept in a separate list.
    const std::map<Window, std::shared_ptr<AppWindow>>& windows() const { return windows_; }
    // The window of an identifier, null when it has none.
    std::shared_ptr<AppWindow> window(Window identifier) const;
    const std::vector<std::shared_ptr<AppWindow>>& recordAreaOverlayWindows() const {
        return recordAreaOverlayWindows_;
    }
    const std::vector<std::shared_ptr<RecordAreaOverlayViewModel>>& recordAreaOverlayModels()
        const {
        return recordAreaOverlayModels_;
    }
    // Empty when the window system reported no main screen; showAreaSelection then does nothing.
    const std::optional<Screen>& recordingScreen() const { return recordingScreen_; }
    // Set by startRecording and cleared by cancelRecording; beginRecording records only while it
    // is set.
    const RecordTarget& recordingFrameInfo() const { return recordingFrameInfo_; }
    const std::function<void(const Screen&)>& monitorRecordingScreenUpdateClosure();
    const std::shared_ptr<RecordFrameInfoViewOverlayModel>& recordFrameInfoViewOverlayModel();
    const std::shared_ptr<RecordAreaViewModel>& recordAreaViewModel();
    const std::shared_ptr<RecordAreaFrameInfoViewModel>& recordAreaFrameInfoViewModel() const {
        return recordAreaFrameInfoViewModel_;
    }
    const std::function<void()>& monitorWindowCloseClosure();
    const std::shared_ptr<UploadViewModel>& uploadViewModel() const { return uploadViewModel_; }
    const std::shared_ptr<WindowStateObserver>& uploadViewWindowObserver();
    const std::shared_ptr<DeviceMirrorViewModel>& deviceMirrorViewModel();
    const std::shared_ptr<DeviceScreenMirrorViewModel>& deviceScreenMirrorViewModel();

private:
    // Private so that every instance goes through make and is owned by a shared_ptr.
    MainCoordinator(MainCoordinatorEnvironment environment,
                    std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
                    std::shared_ptr<AppSettingsProtocol> settings,
                    std::shared_ptr<AuthorizationProtocol> authorizationService,
                    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
                    std::shared_ptr<fnd::LogProtocol> logger);
    // Must run only after a shared_ptr owns the coordinator, because it takes weak_from_this.
    void observeScreenChanges();

    // Window primitives.
    std::shared_ptr<AppWindow> displayWindow(Window identifier);
    void closeWindow(Window identifier);
    void hideWindow(Window identifier);
    // The view model is taken as shared_ptr<void> so one maker can serve every view model type.
    std::shared_ptr<AppWindow> makeWindow(std::string_view viewName,
                                          std::shared_ptr<void> viewModel, WindowStyle style);
    // Runs `step` from a main-loop task while the coordinator exists.
    void onMainActor(std::function<void(MainCoordinator&)> step);
    // Runs `step` from a main-loop task after `seconds`, while the coordinator exists.
    void afterSeconds(double seconds, std::function<void(MainCoordinator&)> step);

    // One creation operation per identifier (MainCoordinatorWindows.cpp).
    void createRecordSelectionWindow();
    void createGrantAccessWindow();
    void createOverlayWindow();
    // Returns the panel instead of storing it by identifier; showAreaSelection keeps it in
    // recordAreaOverlayWindows_.
    std::shared_ptr<AppWindow> createAreaOverlayWindow(const Screen& screen,
                                                       std::shared_ptr<RecordAreaOverlayViewModel>);
    void createAreaFrameWindow();
    void createAreaInfoWindow();
    void createCountdownWindow();
    void createRecordingWindow();
    void createAuthorizationWindow();
    void createUploadWindow(std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater,
                            UploadUpdater uploadUpdater);
    void createDeviceWindow();
    void createDeviceScreenWindow();

    // Routing steps.
    void promptSignIn();
    // Arms the countdown model and its timer; when the countdown ends, beginRecording runs.
    void runCountdown(double seconds);
    // Starts the recording bar for a clone of recordingFrameInfo_ carrying the current microphone.
    void beginRecording();
    void focusRecordedTarget(const RecordTarget& target);
    // Tears the recording down, then routes to the upload window or to sign-in.
    void recordingEnded(const RecordedDto& recorded);
    void showUploadFor(const RecordedDto& recorded);
    // Follow-up to a change in screen count or resolution.
    void handleScreenChange();
    // The display's frame as the window system knows it now.
    fnd::Rect currentFrame(const Screen& screen) const;

    MainCoordinatorEnvironment environment_;
    std::shared_ptr<AppSettingsProtocol> settings_;
    std::shared_ptr<PermissionsManagerProtocol> permissionsManager_;
    // Null until first use.
    std::shared_ptr<CaptureDeviceManagerProtocol> captureDeviceManager_;
    std::shared_ptr<AudioManagerProtocol> audioManager_;
    // Made in the constructor; it is the only view model built there.
    std::shared_ptr<AuthorizationViewModel> authorizationViewModel_;
    std::shared_ptr<RecordSelectionViewModel> recordSelectionViewModel_;
    std::shared_ptr<CountdownViewModel> countdownViewModel_;
    std::shared_ptr<RecordingViewModel> recordingViewModel_;
    // Set by useRecordingBackends.
    RecordingBackends recordingBackends_;
    // Accessed through screenManager(), which returns a reference.
    std::unique_ptr<ScreenManager> screenManager_;
    std::shared_ptr<MouseManager> mouseManager_;
    std::shared_ptr<DesktopWindowsProtocol> desktopWindows_;
    std::shared_ptr<PointerEventSourceProtocol> pointerEvents_;
    std::shared_ptr<KeyboardManager> keyboardManager_;
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService_;
    std::shared_ptr<AuthorizationProtocol> authorizationService_;
    std::shared_ptr<fnd::LogProtocol> logger_;
    // Filled by the create operations; setUp checks it to skip windows that already exist.
    std::map<Window, std::shared_ptr<AppWindow>> windows_;
    // One entry per screen for the current area selection, in the same order as the models below;
    // this list is emptied by showAreaSelection.
    std::vector<std::shared_ptr<AppWindow>> recordAreaOverlayWindows_;
    // Emptied by closeAreaSelection after each model's subscriptions are cleared.
    std::vector<std::shared_ptr<RecordAreaOverlayViewModel>> recordAreaOverlayModels_;
    // Last main screen that displayWindow showed; while unknown, reopen does nothing.
    Window latestWindow_ = Window::unknown;
    // Screen the countdown, recording bar, upload and mirror windows are placed on, and the
    // display area selection starts from.
    std::optional<Screen> recordingScreen_;
    // Replaced by showAreaSelection, and by showFrameInfoOverlay only when it is given a non-empty
    // closure.
    StartRecordingClosure startRecordingClosure_;
    RecordTarget recordingFrameInfo_;
    // Fed by displayWindow and exposed through windowDisplayPublisher.
    fnd::PassthroughSubject<Window> windowDisplaySubject_;
    // Holds the screen-change subscription made in make.
    fnd::CancellableSet subscriptions_;
    std::function<void(const Screen&)> monitorRecordingScreenUpdateClosure_;
    std::shared_ptr<RecordFrameInfoViewOverlayModel> recordFrameInfoViewOverlayModel_;
    std::shared_ptr<RecordAreaViewModel> recordAreaViewModel_;
    std::shared_ptr<RecordAreaFrameInfoViewModel> recordAreaFrameInfoViewModel_;
    std::function<void()> monitorWindowCloseClosure_;
    UploadEnvironment uploadEnvironment_;
    std::shared_ptr<UploadViewModel> uploadViewModel_;
    fnd::Cancellable uploadWindowHiddenSubscription_;
    std::shared_ptr<WindowStateObserver> uploadViewWindowObserver_;
    std::shared_ptr<DeviceMirrorViewModel> deviceMirrorViewModel_;
    std::shared_ptr<DeviceScreenMirrorViewModel> deviceScreenMirrorViewModel_;
    // The 1 s poll for a stored session after a recording ended without a user.
    std::shared_ptr<fnd::RepeatingTimer> sessionPollTimer_;
};

}  // namespace mw
