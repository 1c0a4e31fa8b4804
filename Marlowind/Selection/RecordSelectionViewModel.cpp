/*
 * Turns the selection toolbar's button taps and menu choices into Actions. handle then starts or
 * stops the display, window or area mode and publishes a change. The hover watchers, the overlay
 * manager and the option menus are built on first access. Every closure handed to them, the
 * coordinator or the main loop holds the model weakly, so work that runs after the model is gone
 * does nothing. Frame-info updates and most coordinator calls are deferred through later.
 * observeServices subscribes once to the updater, hover, permission, audio and window streams, and
 * device monitoring starts at most once.
 */
#include "Marlowind/Selection/RecordSelectionViewModel.h"

#include "Marlowind/Selection/RecordFrameScreenInfo.h"
#include "Marlowind/Selection/RecordFrameWindowInfo.h"

#include <utility>

namespace mw {

RecordSelectionViewModel::RecordSelectionViewModel(
    RecordSelectionServices services, ScreenManager& screenManager, WindowSystem& windowSystem,
    std::weak_ptr<BaseCoordinatorProtocol> coordinator, fnd::MainLoop& mainLoop)
    : services_(std::move(services)),
      screenManager_(screenManager),
      windowSystem_(windowSystem),
      coordinator_(std::move(coordinator)),
      mainLoop_(mainLoop) {}

RecordSelectionViewModel::~RecordSelectionViewModel() {
    // The watchers hold the shared pointer streams; stop them before the pointer monitors go.
    cancellables_.clear();
}

// MARK: - Members built on first use

WindowFrameManager& RecordSelectionViewModel::windowFrameManager() {
    if (!windowFrameManager_) {
        // weak_from_this is empty unless the model is owned by a shared_ptr, and then every
        // callback below does nothing.
        std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
        windowFrameManager_ = WindowFrameManager::make(
            [weak](const std::vector<AccessibilityApplication>& applications) {
                if (auto self = weak.lock()) {
                    // The applications the manager finds are forwarded to the window menu, which
                    // is built here if it doesn't exist yet.
                    self->windowOptionsViewModel().update(applications);
                }
            },
            services_.mouseManager, screenManager_, services_.desktopWindows,
            windowSystem_.processIdentifier(), mainLoop_, services_.logger);
    }
    return *windowFrameManager_;
}

DisplayFrameManager& RecordSelectionViewModel::displayFrameManager() {
    if (!displayFrameManager_) {
        std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
        displayFrameManager_ = std::make_unique<DisplayFrameManager>(
            [weak](const std::vector<Screen>& screens) {
                if (auto self = weak.lock()) {
                    // The reported screens go in together with all screens and the main screen, so
                    // the display menu is refilled on each report.
                    self->screenOptionsViewModel().update(screens, self->screenManager_.screens(),
                                                          self->screenManager_.mainScreen());
                }
            },
            services_.mouseManager, screenManager_, services_.logger);
    }
    return *displayFrameManager_;
}

ScreenOverlayManager& RecordSelectionViewModel::screenOverlayManager() {
    if (!screenOverlayManager_) {
        screenOverlayManager_ =
            std::make_unique<ScreenOverlayManager>(windowSystem_, screenManager_.screens());
    }
    return *screenOverlayManager_;
}

ScreenOptionsViewModel& RecordSelectionViewModel::screenOptionsViewModel() {
    if (!screenOptionsViewModel_) {
        std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
        screenOptionsViewModel_ =
            std::make_unique<ScreenOptionsViewModel>([weak](const RecordTarget& target) {
                if (auto self = weak.lock()) {
                    self->displayChosenFromMenu(target);
                }
            });
        // The first fill passes the full screen list for both arguments, before the display
        // watcher has reported anything.
        screenOptionsViewModel_->update(screenManager_.screens(), screenManager_.screens(),
                                        screenManager_.mainScreen());
    }
    return *screenOptionsViewModel_;
}

WindowOptionsViewModel& RecordSelectionViewModel::windowOptionsViewModel() {
    if (!windowOptionsViewModel_) {
        std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
        windowOptionsViewModel_ =
            std::make_unique<WindowOptionsViewModel>([weak](std::uint32_t windowNumber) {
                if (auto self = weak.lock()) {
                    self->windowChosenFromMenu(windowNumber);
                }
            });
    }
    return *windowOptionsViewModel_;
}

// MARK: - Helpers

void RecordSelectionViewModel::later(std::function<void(RecordSelectionViewModel&)> step) {
    std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
    // If the model has been destroyed by the time the main loop runs the step, the step is
    // dropped.
    mainLoop_.async([weak, step = std::move(step)] {
        if (auto self = weak.lock()) {
            step(*self);
        }
    });
}

void RecordSelectionViewModel::toolbarDidAppear() {
    services_.audioManager->setLevelMeterSuspended(false);
    std::shared_ptr<SoftwareUpdaterProtocol> updater = services_.softwareUpdaterService;
    // Without an updater service, only the level meter is resumed.
    if (!updater) {
        return;
    }
    // The lambda holds the updater's shared pointer, which keeps it alive through the delay
    // without holding the model.
    mainLoop_.asyncAfter(kSilentUpdateCheckDelaySeconds,
                         [updater] { updater->checkForUpdates(true); });
}

StartRecordingClosure RecordSelectionViewModel::confirmClosure() {
    std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
    // This closure is what the overlay's record button and the area selection call. It holds the
    // model weakly.
    return [weak](const RecordTarget& target) {
        if (auto self = weak.lock()) {
            self->confirmTarget(target);
        }
    };
}

void RecordSelectionViewModel::showFrameInfo(const RecordTarget& target) {
    // The target is copied into the deferred step. A null target goes through the same path and
    // closes the overlay.
    later([target](RecordSelectionViewModel& self) {
        if (auto coordinator = self.coordinator_.lock()) {
            coordinator->showFrameInfoOverlay(target, self.confirmClosure());
        }
    });
}

RecordTarget RecordSelectionViewModel::displayTarget(const std::optional<Screen>& screen) const {
    if (!screen) {
        // A missing screen gives a null target, which closes the overlay.
        return nullptr;
    }
    return RecordFrameScreenInfo::make(screen, screenManager_.screens(),
                                       screenManager_.mainScreen());
}

RecordTarget RecordSelectionViewModel::windowTarget(
    const std::optional<AccessibilityWindow>& window) const {
    if (!window) {
        return nullptr;
    }
    return RecordFrameWindowInfo::make(window, screenManager_.screens());
}

void RecordSelectionViewModel::activateApplicationOf(const AccessibilityWindow& window) {
    windowSystem_.activateApplication(window.processIdentifier,
                                      {ApplicationActivationOptions::activateAllWindows |
                                       ApplicationActivationOptions::activateIgnoringOtherApps});
}

// MARK: - Buttons and modes

void RecordSelectionViewModel::displayButtonTapped() {
    // The other two modes are stopped first because the modes exclude each other; this also clears
    // their pressed flags.
    stopWindowMode();
    stopAreaMode();
    // The flag is flipped before handle reads it, so a second tap on a pressed button stops
    // display mode.
    isDisplayButtonPressed.send(!isDisplayButtonPressed.value());
    const auto under = displayFrameManager().displayUnder(windowSystem_.mouseLocation());
    // The display under the pointer becomes the first focus. If none is there, the screen is empty
    // and no overlay opens.
    handle(Action::display(under ? std::optional<Screen>(under->screen) : std::nullopt));
}

void RecordSelectionViewModel::windowButtonTapped() {
    stopAreaMode();
    stopDisplayMode();
    isWindowButtonPressed.send(!isWindowButtonPressed.value());
    // The topmost window becomes the first focus when window mode starts.
    handle(Action::forWindow(windowFrameManager().topmostWindow()));
}

void RecordSelectionViewModel::areaButtonTapped() {
    stopWindowMode();
    stopDisplayMode();
    isAreaButtonPressed.send(!isAreaButtonPressed.value());
    handle(Action::of(Action::Kind::area));
}

void RecordSelectionViewModel::selectRecordMode(int mode) {
    switch (mode) {
        case 1:
            windowButtonTapped();
            break;
        case 2:
            areaButtonTapped();
            break;
        case 3:
            stopWindowMode();
            stopDisplayMode();
            // The device kind has no branch of its own in handle. It only logs, queues activation
            // and publishes a change.
            handle(Action::of(Action::Kind::device));
            break;
        default:
            displayButtonTapped();
            break;
    }
}

void RecordSelectionViewModel::handle(const Action& action) {
    services_.logger->debug(action.description());
    // windowSystem_.activate(true) is queued for every action, whatever its kind.
    later([](RecordSelectionViewModel& self) { self.windowSystem_.activate(true); });
    switch (action.kind) {
        case Action::Kind::display:
            // The pressed flag, already set by the caller, decides between start and stop.
            if (isDisplayButtonPressed.value()) {
                startDisplayMode(action.screen);
            } else {
                stopDisplayMode();
            }
            break;
        case Action::Kind::window:
            if (isWindowButtonPressed.value()) {
                startWindowMode(action.window);
            } else {
                stopWindowMode();
            }
            break;
        case Action::Kind::area:
            if (isAreaButtonPressed.value()) {
                startAreaMode();
            } else {
                stopAreaMode();
            }
            break;
        case Action::Kind::close:
            // Close asks the coordinator to close the selection, then ends each mode.
            if (auto coordinator = coordinator_.lock()) {
                coordinator->closeRecordSelection();
            }
            stopDisplayMode();
            stopWindowMode();
            stopAreaMode();
            break;
        case Action::Kind::device:
        case Action::Kind::audio:
        case Action::Kind::settings:
            break;
    }
    // Every action publishes a change, including the kinds that do nothing else.
    publishChange();
}

void RecordSelectionViewModel::startDisplayMode(const std::optional<Screen>& screen) {
    focusedScreen = screen;
    showFrameInfo(displayTarget(screen));
    DisplayFrameManager& watcher = displayFrameManager();
    // The hovered screen is cleared before monitoring starts, so no earlier hover carries over
    // into the new mode.
    watcher.hoveredScreen.reset();
    watcher.isMonitoring = true;
    watcher.startMonitoring();
}

void RecordSelectionViewModel::stopDisplayMode() {
    focusedScreen.reset();
    showFrameInfo(nullptr);
    isDisplayButtonPressed.send(false);
    // The watcher is touched only if it was ever built, so stopping never creates it.
    // isPauseBeforeClick returns to 0, which ends any pause a menu choice set.
    if (displayFrameManager_) {
        displayFrameManager_->isMonitoring = false;
        displayFrameManager_->hoveredScreen.reset();
        displayFrameManager_->isPauseBeforeClick = 0;
        displayFrameManager_->stopMonitoring();
    }
}

void RecordSelectionViewModel::startWindowMode(const std::optional<AccessibilityWindow>& window) {
    focusedWindow = window;
    showFrameInfo(windowTarget(window));
    // The window's application is activated only when a window is focused at the start.
    if (window) {
        activateApplicationOf(*window);
    }
    services_.logger->debug("start monitoring");
    WindowFrameManager& watcher = windowFrameManager();
    watcher.hoveredWindow.reset();
    watcher.isMonitoring = true;
    watcher.startMonitoring();
}

void RecordSelectionViewModel::stopWindowMode() {
    focusedWindow.reset();
    showFrameInfo(nullptr);
    isWindowButtonPressed.send(false);
    services_.logger->debug("stop monitoring");
    // As in stopDisplayMode, a watcher that was never built is left alone.
    if (windowFrameManager_) {
        windowFrameManager_->hoveredWindow.reset();
        windowFrameManager_->isMonitoring = false;
        windowFrameManager_->isPauseBeforeClick = 0;
        windowFrameManager_->stopMonitoring();
    }
}

void RecordSelectionViewModel::startAreaMode() {
    // The area selection gets the confirm closure, so its start runs confirmTarget. Any focused
    // window or screen is then dropped and the frame-info overlay closed.
    if (auto coordinator = coordinator_.lock()) {
        coordinator->showAreaSelection(confirmClosure());
    }
    focusedWindow.reset();
    showFrameInfo(nullptr);
    focusedScreen.reset();
    showFrameInfo(nullptr);
}

void RecordSelectionViewModel::stopAreaMode() {
    isAreaButtonPressed.send(false);
    if (auto coordinator = coordinator_.lock()) {
        coordinator->closeAreaSelection();
    }
}

void RecordSelectionViewModel::resetModeState() {
    stopDisplayMode();
    stopWindowMode();
    stopAreaMode();
}

void RecordSelectionViewModel::toolbarDidDisappear() {
    resetModeState();
    services_.audioManager->setLevelMeterSuspended(true);
    // The meter is zeroed so it doesn't keep showing the last level while hidden.
    audioButtonViewModel->powerLevel.send(0);
}

void RecordSelectionViewModel::settingsButtonTapped() {
    menuRequests.send(MenuRequest::settings);
}

// MARK: - Menus

void RecordSelectionViewModel::displayChosenFromMenu(const RecordTarget& target) {
    // Null targets and targets with a zero frame are ignored.
    if (!target || target->frame == fnd::Rect::zero()) {
        return;
    }
    stopWindowMode();
    // Area mode stops on a later turn; window mode stops right away.
    later([](RecordSelectionViewModel& self) { self.stopAreaMode(); });
    // Pressed is set before the queued handle runs, so that handle starts display mode instead of
    // stopping it.
    isDisplayButtonPressed.send(true);
    const Screen screen = target->screen;
    later([screen](RecordSelectionViewModel& self) { self.handle(Action::display(screen)); });
    services_.logger->debug("pause monitoring");
    // The pause outlasts the queued handle, because startDisplayMode leaves isPauseBeforeClick
    // alone; only stopDisplayMode resets it.
    displayFrameManager().isPauseBeforeClick = 1;
}

void RecordSelectionViewModel::windowChosenFromMenu(std::uint32_t windowNumber) {
    // Window number 0 returns before any search.
    if (windowNumber == 0) {
        return;
    }
    std::optional<AccessibilityWindow> chosen;
    const auto applications =
        AccessibilityApplication::regularApplications(services_.desktopWindows);
    // Searches the standard windows of the regular applications; the first one with that windowID
    // wins.
    for (const AccessibilityWindow& window : allStandardWindows(applications)) {
        if (window.windowID == windowNumber) {
            chosen = window;
            break;
        }
    }
    // A window that isn't found, or whose frame can't be read, is ignored.
    if (!chosen || !chosen->frame()) {
        return;
    }
    activateApplicationOf(*chosen);
    // The window is copied into the deferred step. There, area and display modes stop, window is
    // marked pressed, and handle starts window mode with that window.
    later([window = *chosen](RecordSelectionViewModel& self) {
        self.stopAreaMode();
        self.stopDisplayMode();
        self.isWindowButtonPressed.send(true);
        self.handle(Action::forWindow(window));
    });
    services_.logger->debug("pause monitoring");
    // As with displays, this pause is cleared only by stopWindowMode.
    windowFrameManager().isPauseBeforeClick = 1;
}

void RecordSelectionViewModel::refreshAudioButton() {
    audioButtonViewModel->powerLevel.send(0);
    // The audio button shows as selected exactly when a source is chosen, and the meter restarts
    // from 0.
    audioButtonViewModel->isSelected.send(selectedAudioInputSource.value().has_value());
}

void RecordSelectionViewModel::selectAudioSource(const AudioSourceDevice& source) {
    selectedAudioInputSource.send(source);
    refreshAudioButton();
    // The manager gets the device's uniqueID after the published choice has changed.
    services_.audioManager->selectDevice(source.uniqueID);
    publishChange();
}

void RecordSelectionViewModel::selectNoAudio() {
    selectedAudioInputSource.send(std::nullopt);
    refreshAudioButton();
    services_.audioManager->selectDevice(std::nullopt);
    publishChange();
}

bool RecordSelectionViewModel::isOn(SettingsToggle toggle) const {
    const AppSettingsProtocol& settings = *services_.settings;
    switch (toggle) {
        case SettingsToggle::hideDock:
            return settings.hideDock();
        case SettingsToggle::hideDesktopIcons:
            return settings.hideDesktopIcons();
        case SettingsToggle::hideAppDockIcon:
            return settings.hideAppDockIcon();
        case SettingsToggle::disableSystemNotifications:
            return settings.disableSystemNotifications();
        case SettingsToggle::showsCursor:
            return settings.showsCursor();
    }
    return false;
}

void RecordSelectionViewModel::toggle(SettingsToggle toggle) {
    AppSettingsProtocol& settings = *services_.settings;
    // The new value is the inverse of what isOn reads, so each call flips the stored setting once.
    const bool value = !isOn(toggle);
    switch (toggle) {
        case SettingsToggle::hideDock:
            settings.setHideDock(value);
            break;
        case SettingsToggle::hideDesktopIcons:
            settings.setHideDesktopIcons(value);
            break;
        case SettingsToggle::hideAppDockIcon:
            settings.setHideAppDockIcon(value);
            break;
        case SettingsToggle::disableSystemNotifications:
            settings.setDisableSystemNotifications(value);
            break;
        case SettingsToggle::showsCursor:
            settings.setShowsCursor(value);
            break;
    }
    publishChange();
}

int RecordSelectionViewModel::countdownSeconds() const {
    return static_cast<int>(services_.settings->countdown());
}

void RecordSelectionViewModel::setCountdown(int seconds) {
    services_.settings->setCountdown(seconds);
    publishChange();
}

// MARK: - Confirmation

void RecordSelectionViewModel::confirmTarget(const RecordTarget& target) {
    later([target](RecordSelectionViewModel& self) {
        self.stopDisplayMode();
        self.stopWindowMode();
        self.stopAreaMode();
        // A null target skips the highlight but is still passed to startRecording.
        if (target) {
            // A display target's frame is measured from the top when its display is the main
            // one; its own frame is where the display really is.
            const bool isDisplay = dynamic_cast<const RecordFrameScreenInfo*>(target.get());
            self.screenOverlayManager().highlight(isDisplay ? target->screen.frame : target->frame,
                                                  target->screen);
        }
        if (auto coordinator = self.coordinator_.lock()) {
            coordinator->startRecording(target);
        }
    });
}

void RecordSelectionViewModel::hideScreenOverlays() {
    if (screenOverlayManager_) {
        screenOverlayManager_->hideAll();
    }
}

// MARK: - Services

void RecordSelectionViewModel::evaluatePermissions() {
    const auto& permissions = *services_.permissionsManager;
    // Both flags are read again on every call, so a revoked permission shows up the next time this
    // runs.
    isScreenCaptureUnauthorized.send(!permissions.isSilentScreenRecordingGranted());
    isAccessibilityUnauthorized.send(!permissions.isSilentAccessibilityGranted());
    // Both granted: nothing to ask for. A missing one brings the permission window.
    if (!isScreenCaptureUnauthorized.value() && !isAccessibilityUnauthorized.value()) {
        return;
    }
    // The permission window is requested on a later turn, and only when a flag is set.
    later([](RecordSelectionViewModel& self) {
        if (auto coordinator = self.coordinator_.lock()) {
            coordinator->showGrantAccess(false);
        }
    });
}

void RecordSelectionViewModel::observeServices() {
    // The flag is never cleared, so repeated calls never subscribe twice.
    if (isObservingServices_) {
        return;
    }
    isObservingServices_ = true;
    std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
    // guarded wraps a step that takes the model and a value into a sink callback holding the model
    // weakly. Values that arrive after the model is gone are dropped.
    const auto guarded = [weak](auto step) {
        return [weak, step](const auto& value) {
            if (auto self = weak.lock()) {
                step(*self, value);
            }
        };
    };

    services_.softwareUpdaterService->currentUpdatePublisher()
        .sink(guarded(
            [](RecordSelectionViewModel& self, const std::shared_ptr<SoftwareUpdateModel>& update) {
                // While another window is current, the update is only remembered in
                // needDispalySoftwareUpdateInFeature; the window-display sink below shows it
                // later.
                if (self.currentWindowId == UIConstants::Window::recordSelection) {
                    self.isSoftwareUpdateExist.send(update != nullptr);
                    self.publishChange();
                } else {
                    self.needDispalySoftwareUpdateInFeature = update != nullptr;
                }
            }))
        .store(cancellables_);

    windowFrameManager()
        .focusPublisher
        .sink(
            guarded([](RecordSelectionViewModel& self, const std::optional<WindowFrameItem>& item) {
                // The hovered window becomes the focus and the overlay follows it. An empty item
                // clears both.
                self.focusedWindow = item ? item->accessibilityWindow() : std::nullopt;
                self.showFrameInfo(self.windowTarget(self.focusedWindow));
            }))
        .store(cancellables_);

    displayFrameManager()
        .focusPublisher
        .sink(guarded([](RecordSelectionViewModel& self, const std::optional<Screen>& screen) {
            self.focusedScreen = screen;
            self.showFrameInfo(self.displayTarget(screen));
        }))
        .store(cancellables_);

    services_.permissionsManager->permissionsUpdatePublisher()
        .sink(guarded(
            [](RecordSelectionViewModel& self, const bool&) { self.evaluatePermissions(); }))
        .store(cancellables_);
    // Runs once now, so the flags are set before any permission update arrives.
    evaluatePermissions();

    // The device list may be reported from the audio backend's thread.
    services_.audioManager->inputDevicesPublisher()
        .publisher()
        .receiveOn(mainLoop_)
        .sink(guarded([](RecordSelectionViewModel& self,
                         const std::vector<AudioSourceDevice>& devices) {
            self.audioInputSources.send(devices);
            const auto selected = self.selectedAudioInputSource.value();
            // If the chosen microphone is no longer in the list, the choice is cleared and the
            // manager is told to use none.
            if (selected && std::find(devices.begin(), devices.end(), *selected) == devices.end()) {
                self.selectedAudioInputSource.send(std::nullopt);
                self.refreshAudioButton();
                self.services_.audioManager->selectDevice(std::nullopt);
            }
            self.publishChange();
        }))
        .store(cancellables_);
    // Seeds the published list directly from the manager's current devices.
    audioInputSources.send(services_.audioManager->inputDevices());

    // With no current device the meter gets 0; otherwise it gets the level plus 50.
    services_.audioManager->powerLevelsPublisher()
        .sink(guarded([](RecordSelectionViewModel& self, const float& level) {
            // A level that arrives when nothing is monitored any more (the 0 sent when the
            // microphone went silent or away) empties the meter instead of freezing it.
            self.audioButtonViewModel->powerLevel.send(
                self.services_.audioManager->currentDevice() ? level + 50.0f : 0.0f);
        }))
        .store(cancellables_);

    if (auto coordinator = coordinator_.lock()) {
        coordinator->windowDisplayPublisher()
            .sink(guarded([](RecordSelectionViewModel& self, const UIConstants::Window& window) {
                // The window id is stored before any early return; the updater sink above reads
                // it.
                self.currentWindowId = window;
                // Nothing is published while either permission is missing.
                if (window != UIConstants::Window::recordSelection ||
                    self.isScreenCaptureUnauthorized.value() ||
                    self.isAccessibilityUnauthorized.value()) {
                    return;
                }
                self.publishChange();
                if (self.needDispalySoftwareUpdateInFeature) {
                    std::weak_ptr<RecordSelectionViewModel> later = self.weak_from_this();
                    // The remembered update hint appears 1 s later. The flag is not cleared here,
                    // so each return to the selection window schedules it again.
                    self.mainLoop_.asyncAfter(1.0, [later] {
                        if (auto again = later.lock()) {
                            again->isSoftwareUpdateExist.send(true);
                            again->publishChange();
                        }
                    });
                }
            }))
            .store(cancellables_);
    }

    // Device monitoring starts here only if the setting is already on; otherwise the first
    // deviceButtonTapped turns it on.
    if (services_.settings->monitorDevices()) {
        startDeviceMonitoring();
    }
}

bool RecordSelectionViewModel::consumeFirstLaunch() {
    const auto& permissions = *services_.permissionsManager;
    // Without both permissions this returns false and leaves the first-launch flag untouched, so
    // the single true result waits for a call with both granted.
    if (!permissions.isSilentScreenRecordingGranted() ||
        !permissions.isSilentAccessibilityGranted()) {
        return false;
    }
    const bool first = services_.settings->isFirstLaunch();
    services_.settings->setIsFirstLaunch(false);
    return first;
}

// MARK: - Devices

void RecordSelectionViewModel::startDeviceMonitoring() {
    // The closures are installed and discovery runs only once per model.
    if (isMonitoringDevices_) {
        return;
    }
    isMonitoringDevices_ = true;
    std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
    services_.captureDeviceManager->setConnectionClosure(
        [weak](const CaptureDevice& device, ConnectionType type) {
            if (auto self = weak.lock()) {
                self->deviceConnectionChanged(device, type);
            }
        });
    // Size reports go straight to the coordinator's device mirror.
    services_.captureDeviceManager->setDimensionClosure([weak](double width, double height) {
        if (auto self = weak.lock()) {
            if (auto coordinator = self->coordinator_.lock()) {
                coordinator->updateDeviceMirrorSize(width, height);
            }
        }
    });
    services_.captureDeviceManager->discoverDevices();
}

void RecordSelectionViewModel::deviceConnectionChanged(const CaptureDevice& device,
                                                       ConnectionType type) {
    auto devices = captureDevices.value();
    if (type == ConnectionType::connected) {
        // Devices are keyed by localizedName, so two devices with the same name share one entry
        // and the later connection replaces the earlier one.
        devices[device.localizedName] = device;
        captureDevices.send(std::move(devices));
        return;
    }
    devices.erase(device.localizedName);
    captureDevices.send(std::move(devices));
    // Disconnecting the device in use also stops its session and closes the mirror.
    if (activeCaptureDevice && *activeCaptureDevice == device) {
        stopActiveDevice();
    }
}

void RecordSelectionViewModel::stopActiveDevice() {
    activeCaptureDevice.reset();
    services_.captureDeviceManager->stopSession();
    isDeviceButtonPressed.send(false);
    if (auto coordinator = coordinator_.lock()) {
        coordinator->closeDeviceMirror();
    }
}

void RecordSelectionViewModel::chooseDevice(const CaptureDevice& device) {
    activeCaptureDevice = device;
    auto previewLayer = services_.captureDeviceManager->startSession(device);
    // Without a preview layer this returns after recording the device as active, leaving the
    // mirror and the pressed state as they were.
    if (!previewLayer) {
        return;
    }
    if (auto coordinator = coordinator_.lock()) {
        coordinator->showDeviceMirror(device, std::move(previewLayer));
    }
    isDeviceButtonPressed.send(true);
}

void RecordSelectionViewModel::deviceButtonTapped() {
    // The first tap only turns on device monitoring. Later taps stop the active device, open the
    // only device directly, or ask for the device menu when there are zero or several.
    if (!services_.settings->monitorDevices()) {
        services_.settings->setMonitorDevices(true);
        startDeviceMonitoring();
    } else if (activeCaptureDevice) {
        stopActiveDevice();
    } else if (captureDevices.value().size() == 1) {
        chooseDevice(captureDevices.value().begin()->second);
    } else {
        menuRequests.send(MenuRequest::device);
    }
}

}  // namespace mw
