/*
 * Implements the coordinator's routing between screens. Windows live in a map keyed by identifier;
 * setUp builds each one once and closes it, and after that they are only shown, hidden or closed.
 * displayWindow remembers the latest main screen and publishes each identifier it shows. Delayed
 * and asynchronous steps go through onMainActor, afterSeconds and repeating timers that all
 * capture the coordinator weakly, so a step that fires after the coordinator is gone does nothing.
 * A recording runs from startRecording, through runCountdown or straight to beginRecording, then
 * to recordingEnded, which checks for a signed-in user before showUploadFor shows the upload
 * window.
 */
#include "Marlowind/App/Coordinator/MainCoordinator.h"

#include "Marlowind/Selection/RecordFrameInfo.h"
#include "Marlowind/Selection/RecordFrameScreenInfo.h"
#include "Marlowind/Selection/RecordFrameWindowInfo.h"

#include <utility>

namespace mw {
namespace {

// Period of the timer in recordingEnded that waits for a stored session id.
constexpr double kSessionPollIntervalSeconds = 1.0;
// One countdown step per tick.
constexpr double kCountdownTickSeconds = 1.0;
// Delay before handleScreenChange's follow-up steps run.
constexpr double kScreenChangeDelaySeconds = 1.0;
// Share of the recording display's width and height the default area takes.
constexpr double kDefaultAreaShare = 0.4;
// Mouse entered and exited, mouse moved, cursor update, active in key window, in visible rect.
constexpr std::uint32_t kAreaFrameTrackingOptions = 551;
// Activate all windows, ignoring other applications.
constexpr unsigned kRecordedWindowActivation = 3;

// Message for an identifier with no entry in windows_; displayWindow logs it as an error,
// closeWindow and hideWindow log it as info.
std::string notExist(UIConstants::Window identifier) {
    return "Window " + std::string(UIConstants::displayName(identifier)) + " is not exist";
}

}  // namespace

// The constructor is private, so this is the only way to build a coordinator. observeScreenChanges
// needs weak_from_this, which works only once a shared_ptr owns the object, so the subscription is
// made here after construction rather than inside the constructor.
std::shared_ptr<MainCoordinator> MainCoordinator::make(
    MainCoordinatorEnvironment environment,
    std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
    std::shared_ptr<AppSettingsProtocol> settings,
    std::shared_ptr<AuthorizationProtocol> authorizationService,
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
    std::shared_ptr<fnd::LogProtocol> logger) {
    // Uses plain new rather than make_shared because make_shared cannot reach the private
    // constructor.
    std::shared_ptr<MainCoordinator> coordinator(new MainCoordinator(
        environment, std::move(permissionsManager), std::move(settings),
        std::move(authorizationService), std::move(softwareUpdaterService), std::move(logger)));
    coordinator->observeScreenChanges();
    return coordinator;
}

// Of the view models, only authorizationViewModel_ is made here; the others start null.
// recordingScreen_ starts as the window system's main screen.
MainCoordinator::MainCoordinator(MainCoordinatorEnvironment environment,
                                 std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
                                 std::shared_ptr<AppSettingsProtocol> settings,
                                 std::shared_ptr<AuthorizationProtocol> authorizationService,
                                 std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
                                 std::shared_ptr<fnd::LogProtocol> logger)
    : environment_(std::move(environment)),
      settings_(std::move(settings)),
      permissionsManager_(std::move(permissionsManager)),
      authorizationViewModel_(std::make_shared<AuthorizationViewModel>()),
      softwareUpdaterService_(std::move(softwareUpdaterService)),
      authorizationService_(std::move(authorizationService)),
      logger_(std::move(logger)),
      recordingScreen_(environment_.windowSystem.mainScreen()) {}

// Queues `step` on the main loop instead of running it now. If the coordinator is released before
// the task runs, the weak lock fails and the step is skipped silently.
void MainCoordinator::onMainActor(std::function<void(MainCoordinator&)> step) {
    std::weak_ptr<MainCoordinator> weak = weak_from_this();
    environment_.mainLoop.async([weak, step = std::move(step)] {
        if (auto self = weak.lock()) {
            step(*self);
        }
    });
}

// Same as onMainActor, but the task runs after `seconds` on the main loop.
void MainCoordinator::afterSeconds(double seconds, std::function<void(MainCoordinator&)> step) {
    std::weak_ptr<MainCoordinator> weak = weak_from_this();
    environment_.mainLoop.asyncAfter(seconds, [weak, step = std::move(step)] {
        if (auto self = weak.lock()) {
            step(*self);
        }
    });
}

// Uses find so that a missing identifier yields null rather than adding an entry; callers test the
// result before using it.
std::shared_ptr<AppWindow> MainCoordinator::window(Window identifier) const {
    const auto found = windows_.find(identifier);
    return found == windows_.end() ? nullptr : found->second;
}

// Looks the screen up among the currently attached screens so the frame reflects any resolution
// change since the screen was stored. If the screen is no longer attached, the stored frame is
// returned.
fnd::Rect MainCoordinator::currentFrame(const Screen& screen) const {
    for (const Screen& current : environment_.windowSystem.screens()) {
        if (current == screen) {
            return current.frame;
        }
    }
    return screen.frame;
}

// MARK: - Window primitives

std::shared_ptr<AppWindow> MainCoordinator::displayWindow(Window identifier) {
    // A missing window is logged as an error and null is returned, so every caller guards the
    // result before placing the window.
    auto shown = window(identifier);
    if (!shown) {
        logger_->error(notExist(identifier));
        return nullptr;
    }
    logger_->debug("Display " + std::string(UIConstants::displayName(identifier)) + " window");
    // Only identifiers that isMainScreen accepts update latestWindow_, which is the window reopen
    // shows again.
    if (UIConstants::isMainScreen(identifier)) {
        latestWindow_ = identifier;
    }
    // The window is brought to the front even while the app is inactive; the app is then activated
    // and the identifier is sent to windowDisplayPublisher subscribers.
    shown->orderFrontRegardless();
    environment_.windowSystem.activate(true);
    windowDisplaySubject_.send(identifier);
    return shown;
}

// A missing window is only logged and otherwise ignored.
void MainCoordinator::closeWindow(Window identifier) {
    if (auto closed = window(identifier)) {
        closed->close();
    } else {
        logger_->info(notExist(identifier));
    }
}

// orderOut takes the window off screen without closing it, which lets hideRecording hide the bar
// while the recording goes on.
void MainCoordinator::hideWindow(Window identifier) {
    if (auto hidden = window(identifier)) {
        hidden->orderOut();
    } else {
        logger_->info(notExist(identifier));
    }
}

// MARK: - Set-up and start

void MainCoordinator::setUp(std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater,
                            UploadUpdater uploadUpdater) {
    // Each group is created only when its key window is missing, so a second setUp call builds
    // nothing twice. Each window is created and then closed at once so it exists but stays hidden.
    // The overlay and area windows are keyed on the toolbar: if the toolbar exists, they are not
    // created.
    if (!window(Window::recordSelection)) {
        createOverlayWindow();
        closeWindow(Window::overlay);
        createAreaFrameWindow();
        createAreaInfoWindow();
        // Uses closeAreaSelection rather than closeWindow, which also stops area monitoring and
        // clears any overlay models.
        closeAreaSelection();
        createRecordSelectionWindow();
        closeWindow(Window::recordSelection);
    }
    if (!window(Window::grantAccess)) {
        createGrantAccessWindow();
        closeWindow(Window::grantAccess);
    }
    if (!window(Window::countdown)) {
        createCountdownWindow();
        closeWindow(Window::countdown);
    }
    if (!window(Window::recording)) {
        createRecordingWindow();
        closeWindow(Window::recording);
    }
    if (!window(Window::authorization)) {
        createAuthorizationWindow();
        // Its close closure brings the toolbar up already when nothing else is shown.
        closeWindow(Window::authorization);
    }
    if (!window(Window::upload)) {
        // The updaters are consumed only when the upload window is created; on later calls they
        // are dropped unused.
        createUploadWindow(std::move(statusBarIconUpdater), std::move(uploadUpdater));
        closeWindow(Window::upload);
    }
    if (!window(Window::device)) {
        createDeviceWindow();
        // closeDeviceMirror also resets the mirror model and the screen-mirror model's device and
        // layer.
        closeDeviceMirror();
    }
    if (!window(Window::deviceScreen)) {
        createDeviceScreenWindow();
        closeWindow(Window::deviceScreen);
        // Clears the device and preview layer so the hidden screen-mirror window holds neither.
        deviceScreenMirrorViewModel()->device.reset();
        deviceScreenMirrorViewModel()->layer.reset();
    }
}

// Both permissions are needed before the toolbar shows; otherwise the permission window shows, and
// grantAccessCompleted calls start again.
void MainCoordinator::start() {
    if (permissionsManager_->isScreenRecordingGranted() &&
        permissionsManager_->isSilentAccessibilityGranted()) {
        showRecordSelection(false, true);
        promptSignIn();
    } else {
        showGrantAccess(false);
    }
}

// Prompts at most once, tracked by a settings flag. With no stored session, the authorization
// window shows at once. With a session, the service's me call is made and the window shows only
// when it yields no user. When a user comes back, the flag stays unset, so the check repeats on a
// later start.
void MainCoordinator::promptSignIn() {
    if (settings_->authorizationPrompted()) {
        return;
    }
    if (!authorizationService_->hasSessionId()) {
        showAuthorization();
        settings_->setAuthorizationPrompted(true);
        return;
    }
    std::weak_ptr<MainCoordinator> weak = weak_from_this();
    authorizationService_->me([weak](const std::optional<AppUserDto>& user) {
        auto self = weak.lock();
        if (!self || user) {
            return;
        }
        // The show and the flag write are queued on the main loop rather than run inside the
        // service callback.
        self->onMainActor([](MainCoordinator& coordinator) {
            coordinator.showAuthorization();
            coordinator.settings_->setAuthorizationPrompted(true);
        });
    });
}

// Does nothing until some main screen has been displayed.
void MainCoordinator::reopen() {
    if (latestWindow_ != Window::unknown) {
        displayWindow(latestWindow_);
    }
}

// MARK: - Record selection

void MainCoordinator::showRecordSelection(bool force, bool resetSelection) {
    // Without force, the toolbar is not shown while any window in the map is visible, for example
    // the upload or permission window.
    if (!force) {
        for (const auto& [identifier, existing] : windows_) {
            if (existing->isVisible()) {
                return;
            }
        }
    }
    const auto toolbar = window(Window::recordSelection);
    // The toolbar is displayed only when it is hidden. Its placement at the bottom centre runs in
    // a later main-loop task, after the window is already on screen.
    if (!toolbar || !toolbar->isVisible()) {
        if (auto shown = displayWindow(Window::recordSelection)) {
            std::weak_ptr<AppWindow> weakToolbar = shown;
            onMainActor([weakToolbar](MainCoordinator&) {
                if (auto placed = weakToolbar.lock()) {
                    placed->placeAtBottomCentre(std::nullopt);
                }
            });
        }
    }
    // Resets the audio input source, the mode state and the chosen audio device together.
    if (resetSelection) {
        const auto& selection = recordSelectionViewModel();
        selection->selectedAudioInputSource.send(std::nullopt);
        selection->resetModeState();
        selection->audioManager().selectDevice(std::nullopt);
    }
}

void MainCoordinator::selectRecordMode(int mode) {
    recordSelectionViewModel()->selectRecordMode(mode);
}

void MainCoordinator::closeRecordSelection() {
    closeWindow(Window::recordSelection);
}

// MARK: - Permissions and sign-in

void MainCoordinator::showGrantAccess(bool force) {
    // With force, the window is displayed and centred again even when it is already visible.
    const auto permissionWindow = window(Window::grantAccess);
    if (!force && permissionWindow && permissionWindow->isVisible()) {
        return;
    }
    // Closes the toolbar so it and the permission window are never on screen together.
    closeRecordSelection();
    if (auto shown = displayWindow(Window::grantAccess)) {
        shown->centre(std::nullopt);
    }
}

// Calling start again rechecks both permissions, so an incomplete grant brings the permission
// window back.
void MainCoordinator::grantAccessCompleted() {
    closeWindow(Window::grantAccess);
    start();
}

// Centring on the recording screen is queued to the next main-loop task; the toolbar is closed
// afterwards.
void MainCoordinator::showAuthorization() {
    if (auto shown = displayWindow(Window::authorization)) {
        std::weak_ptr<AppWindow> weakWindow = shown;
        onMainActor([weakWindow](MainCoordinator& self) {
            if (auto centred = weakWindow.lock()) {
                centred->centre(self.recordingScreen_);
            }
        });
    }
    closeRecordSelection();
}

void MainCoordinator::setLoginInProgress(bool inProgress) {
    authorizationViewModel_->isShowingLoginProgress.send(inProgress);
}

void MainCoordinator::closeAuthorization() {
    closeWindow(Window::authorization);
}

// MARK: - Recording

void MainCoordinator::startRecording(const RecordTarget& target) {
    // Closes any stale upload window, stores the target for beginRecording and closes the toolbar.
    // A countdown setting above zero seconds then runs the countdown; zero or a negative value
    // starts recording at once.
    closeUpload();
    recordingFrameInfo_ = target;
    closeRecordSelection();
    const double seconds = settings_->countdown();
    if (seconds > 0) {
        runCountdown(seconds);
    } else {
        beginRecording();
    }
}

// Resets the model to `seconds` and sets the end closure, which closes the countdown window and
// calls beginRecording. Any earlier timer is cancelled before it is replaced, so two timers never
// tick the same model.
void MainCoordinator::runCountdown(double seconds) {
    const auto& countdown = countdownViewModel();
    countdown->countdownTime.send(seconds);
    countdown->countdownInitTime = seconds;
    countdown->countdownEndClosure = [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->closeWindow(Window::countdown);
            self->beginRecording();
        }
    };
    countdown->advanceRing();
    countdown->isAnimating.send(true);
    if (countdown->countdownTimer) {
        countdown->countdownTimer->cancel();
    }
    // The tick hands the firing timer to the model, which ignores it once cancelled.
    auto firing = std::make_shared<std::weak_ptr<fnd::RepeatingTimer>>();
    std::weak_ptr<CountdownViewModel> weakModel = countdown;
    countdown->countdownTimer = std::make_shared<fnd::RepeatingTimer>(
        environment_.mainLoop, kCountdownTickSeconds, [weakModel, firing] {
            auto model = weakModel.lock();
            auto timer = firing->lock();
            if (model && timer) {
                model->updateTimer(*timer);
            }
        });
    *firing = countdown->countdownTimer;
    if (auto shown = displayWindow(Window::countdown)) {
        shown->placeAtBottomCentre(recordingScreen_);
    }
}

void MainCoordinator::beginRecording() {
    // Returns early when cancelRecording cleared the target before the countdown ended.
    if (!recordingFrameInfo_) {
        return;
    }
    // The microphone is set on the clone, not on recordingFrameInfo_ itself.
    RecordTarget target = recordingFrameInfo_->clone();
    target->setMicrophoneUid(audioManager()->currentDevice());
    std::weak_ptr<MainCoordinator> weak = weak_from_this();
    // The first callback focuses the recorded target and the second reports the finished
    // recording; both capture the coordinator weakly.
    recordingViewModel()->prepare(
        target, 0,
        [weak, target] {
            if (auto self = weak.lock()) {
                self->focusRecordedTarget(target);
            }
        },
        [weak](const RecordedDto& recorded) {
            if (auto self = weak.lock()) {
                self->recordingEnded(recorded);
            }
        });
    if (auto shown = displayWindow(Window::recording)) {
        // The recording bar is placed clear of the target's frame on the recording screen.
        shown->placeClearOf(target->frame, recordingScreen_);
    }
}

void MainCoordinator::focusRecordedTarget(const RecordTarget& target) {
    // For a window target, its owning process is activated by process identifier. For a screen or
    // plain frame target, the app yields focus on the next main-loop task. The window type is
    // checked first; any other target type does nothing.
    if (dynamic_cast<const RecordFrameWindowInfo*>(target.get()) != nullptr) {
        if (target->window) {
            // An application that is gone is simply not activated.
            environment_.windowSystem.activateApplication(
                target->window->processIdentifier,
                ApplicationActivationOptions{kRecordedWindowActivation});
        }
        return;
    }
    if (dynamic_cast<const RecordFrameScreenInfo*>(target.get()) != nullptr ||
        dynamic_cast<const RecordFrameInfo*>(target.get()) != nullptr) {
        onMainActor([](MainCoordinator& self) { self.environment_.application.yieldFocus(); });
    }
}

void MainCoordinator::recordingEnded(const RecordedDto& recorded) {
    // Hops to the main loop and tears the recording down, then asks for the user. With a user, the
    // upload window shows. Without one, the authorization window shows and a timer checks every
    // second for a session id; once one appears, the timer cancels itself and shows the upload.
    onMainActor([recorded](MainCoordinator& self) {
        self.cancelRecording();
        std::weak_ptr<MainCoordinator> weak = self.weak_from_this();
        self.authorizationService_->me([weak, recorded](const std::optional<AppUserDto>& user) {
            auto coordinator = weak.lock();
            if (!coordinator) {
                return;
            }
            if (user) {
                coordinator->showUploadFor(recorded);
                return;
            }
            coordinator->showAuthorization();
            // Any earlier poll timer held in sessionPollTimer_ is replaced here.
            coordinator->sessionPollTimer_ = std::make_shared<fnd::RepeatingTimer>(
                coordinator->environment_.mainLoop, kSessionPollIntervalSeconds, [weak, recorded] {
                    auto polling = weak.lock();
                    // The poll looks only for a stored session id; it does not ask for the user
                    // again.
                    if (!polling || !polling->authorizationService_->hasSessionId()) {
                        return;
                    }
                    polling->sessionPollTimer_->cancel();
                    polling->showUploadFor(recorded);
                });
        });
    });
}

void MainCoordinator::showUploadFor(const RecordedDto& recorded) {
    // Queued on the main loop. The recording is handed to the upload model only when
    // uploadViewModel_ is set; the window is shown and centred either way.
    onMainActor([recorded](MainCoordinator& self) {
        self.closeRecordSelection();
        if (self.uploadViewModel_) {
            self.uploadViewModel_->setRecordedItem(recorded);
        }
        if (auto shown = self.displayWindow(Window::upload)) {
            shown->centre(self.recordingScreen_);
        }
    });
}

void MainCoordinator::cancelRecording() {
    // The target is cleared first, so a countdown end that still fires finds nothing and
    // beginRecording returns. The countdown, recording bar, mirror and overlay are then closed,
    // and the capture session is stopped.
    recordingFrameInfo_.reset();
    closeWindow(Window::countdown);
    closeWindow(Window::recording);
    closeDeviceMirror();
    const auto& selection = recordSelectionViewModel();
    selection->activeCaptureDevice.reset();
    selection->captureDeviceManager().stopSession();
    selection->isDeviceButtonPressed.send(false);
    selection->hideScreenOverlays();
    closeWindow(Window::overlay);
}

void MainCoordinator::hideRecording() {
    hideWindow(Window::recording);
}

// MARK: - Overlay and area selection

void MainCoordinator::showFrameInfoOverlay(const RecordTarget& target,
                                           StartRecordingClosure onStart) {
    // A null target is the request to close the overlay.
    if (!target) {
        closeWindow(Window::overlay);
        return;
    }
    // An empty onStart keeps the closure stored earlier.
    if (onStart) {
        startRecordingClosure_ = std::move(onStart);
    }
    recordFrameInfoViewOverlayModel()->update(target);
    if (auto shown = displayWindow(Window::overlay)) {
        // Sets the frame to the target's, marks it for redraw, then brings it to the front again
        // after the resize.
        shown->setFrame(target->frame, true);
        shown->setNeedsDisplay();
        shown->orderFrontRegardless();
    }
}

void MainCoordinator::showAreaSelection(StartRecordingClosure onStart) {
    // Does nothing without a recording screen. Otherwise it builds one full-screen overlay panel
    // per attached screen, each with its own model, then keeps the stored area or replaces it with
    // a default.
    if (!recordingScreen_) {
        return;
    }
    const auto& area = recordAreaViewModel();
    area->startMonitoring();
    area->currentScreen = *recordingScreen_;
    startRecordingClosure_ = std::move(onStart);
    // Only the window list is emptied here; the model list is emptied by closeAreaSelection.
    recordAreaOverlayWindows_.clear();

    for (const Screen& screen : environment_.windowSystem.screens()) {
        auto model = std::make_shared<RecordAreaOverlayViewModel>(weak_from_this(), screen, area);
        auto panel = createAreaOverlayWindow(screen, model);
        recordAreaOverlayWindows_.push_back(panel);
        recordAreaOverlayModels_.push_back(model);
        panel->setFrame(screen.frame, true);
        panel->makeKeyAndOrderFront();
    }

    const fnd::Rect stored = area->currentFrame.value();
    const fnd::Rect display = currentFrame(*recordingScreen_);
    // The stored area is kept only when it is non-zero and lies wholly inside the display's
    // current frame. Otherwise the default is centred on the display: for a 1440×900 display at
    // origin 0,0, the size is 576×360 and the origin is (432, 270).
    if (stored == fnd::Rect::zero() || !stored.intersects(display) || !display.contains(stored)) {
        const fnd::Size size{display.width() * kDefaultAreaShare,
                             display.height() * kDefaultAreaShare};
        const fnd::Rect defaultArea(
            fnd::Point{display.minX() + (display.width() - size.width) * 0.5,
                       display.minY() + (display.height() - size.height) * 0.5},
            size);
        if (auto frameWindow = window(Window::areaFrame)) {
            frameWindow->setFrame(defaultArea, true);
        }
        // The new default area reaches the area model through its monitor closure.
        area->monitorFrameUpdateClosure()(defaultArea);
    }

    // Only a panel-style frame window is made key and given a tracking area. The area is added
    // only when the content has none yet, so repeated calls don't stack tracking areas.
    if (auto shown = displayWindow(Window::areaFrame); shown && shown->style().isPanel) {
        shown->makeKeyAndOrderFront();
        if (const auto& content = shown->contentView();
            content && content->trackingAreas().empty()) {
            content->addTrackingArea(TrackingArea{content->bounds(), kAreaFrameTrackingOptions});
        }
    }
}

void MainCoordinator::closeAreaSelection() {
    // Closes both area windows and stops monitoring. Each overlay's delegate and content view are
    // detached, and each overlay model's subscriptions are cleared before the model list is
    // emptied.
    closeWindow(Window::areaFrame);
    closeWindow(Window::areaInfo);
    recordAreaViewModel()->stopMonitoring();
    for (const auto& overlay : recordAreaOverlayWindows_) {
        overlay->close();
        overlay->clearDelegate();
        if (const auto content = overlay->contentView()) {
            content->removeFromSuperview();
        }
    }
    for (const auto& model : recordAreaOverlayModels_) {
        model->cancellable.clear();
    }
    recordAreaOverlayModels_.clear();
}

// MARK: - Upload

void MainCoordinator::showUpload() {
    displayWindow(Window::upload);
}

void MainCoordinator::closeUpload() {
    closeWindow(Window::upload);
}

// MARK: - Device mirror

void MainCoordinator::showDeviceMirror(const CaptureDevice& device,
                                       std::shared_ptr<VideoPreviewLayer> previewLayer) {
    // Both mirror windows must exist. The screen window is added as a child below the frame
    // window, and the screen window is displayed before the frame window, so the frame window is
    // the last ordered to the front.
    const auto frameWindow = window(Window::device);
    const auto screenWindow = window(Window::deviceScreen);
    if (!frameWindow || !screenWindow) {
        logger_->error("Window .device is not exist");
        return;
    }
    frameWindow->addChildWindowBelow(*screenWindow);
    deviceMirrorViewModel()->show(device, std::move(previewLayer), frameWindow, screenWindow);
    if (auto shown = displayWindow(Window::deviceScreen)) {
        shown->centre(recordingScreen_);
    }
    if (auto shown = displayWindow(Window::device)) {
        shown->centre(recordingScreen_);
    }
}

// Hands the pixel size to the mirror model for the existing frame window; when that window is
// missing, the call only logs.
void MainCoordinator::updateDeviceMirrorSize(double widthPixels, double heightPixels) {
    const auto frameWindow = window(Window::device);
    if (!frameWindow) {
        logger_->error("Window .device is not exist");
        return;
    }
    deviceMirrorViewModel()->update(frameWindow, true, widthPixels, heightPixels);
}

// Closes both mirror windows and drops the screen-mirror model's device and layer.
void MainCoordinator::closeDeviceMirror() {
    closeWindow(Window::device);
    deviceMirrorViewModel()->reset();
    closeWindow(Window::deviceScreen);
    deviceScreenMirrorViewModel()->device.reset();
    deviceScreenMirrorViewModel()->layer.reset();
}

// MARK: - Screen changes

void MainCoordinator::observeScreenChanges() {
    // The subscription is kept in subscriptions_ for the coordinator's lifetime; the weak capture
    // keeps it from owning the coordinator.
    std::weak_ptr<MainCoordinator> weak = weak_from_this();
    screenManager()
        .screenCountOrResolutionPublisher()
        .sink([weak](const ScreenParametersChange&) {
            if (auto self = weak.lock()) {
                self->handleScreenChange();
            }
        })
        .store(subscriptions_);
}

// Runs on each change in screen count or resolution. An open area selection is toggled off now and
// on again after one second. A visible toolbar is displayed again after one second and kept inside
// the visible frame.
void MainCoordinator::handleScreenChange() {
    if (const auto areaFrame = window(Window::areaFrame); areaFrame && areaFrame->isVisible()) {
        // Area selection is rebuilt for the new arrangement: off at once, on again later.
        recordSelectionViewModel()->areaButtonTapped();
        afterSeconds(kScreenChangeDelaySeconds, [](MainCoordinator& self) {
            self.recordSelectionViewModel()->areaButtonTapped();
        });
    }
    if (const auto toolbar = window(Window::recordSelection); toolbar && toolbar->isVisible()) {
        afterSeconds(kScreenChangeDelaySeconds, [](MainCoordinator& self) {
            if (auto shown = self.displayWindow(Window::recordSelection)) {
                shown->keepInsideVisibleFrame();
            }
        });
    }
}

}  // namespace mw
