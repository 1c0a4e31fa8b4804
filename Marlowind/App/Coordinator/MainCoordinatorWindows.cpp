// The coordinator's members built on first use and the creation operation of every window.

#include "Marlowind/App/Coordinator/MainCoordinator.h"

#include "Foundation/Logging/Log.h"
#include "Marlowind/App/Windowing/CustomisablePanel.h"
#include "Marlowind/App/Windowing/CustomisableWindow.h"
#include "Marlowind/Permissions/GrantAccessViewModel.h"
#include "Marlowind/Selection/RecordFrameEmptyInfo.h"
#include "Marlowind/Views/ViewNames.h"

#include <utility>

namespace mw {

// MARK: - Members built on first use

const std::shared_ptr<CaptureDeviceManagerProtocol>& MainCoordinator::captureDeviceManager() {
    // Each getter in this group builds its member on its first call and returns the stored one on
    // later calls, as long as nothing clears the member. The reference it returns points at the
    // coordinator's own member.
    if (!captureDeviceManager_) {
        captureDeviceManager_ = environment_.makeCaptureDeviceManager();
    }
    return captureDeviceManager_;
}

const std::shared_ptr<AudioManagerProtocol>& MainCoordinator::audioManager() {
    if (!audioManager_) {
        audioManager_ = environment_.makeAudioManager();
    }
    return audioManager_;
}

const std::shared_ptr<RecordSelectionViewModel>& MainCoordinator::recordSelectionViewModel() {
    if (!recordSelectionViewModel_) {
        // Building the selection model also builds the mouse, capture-device, audio and screen
        // managers if no earlier call built them. It is handed a weak reference to the coordinator
        // and the main loop.
        recordSelectionViewModel_ = std::make_shared<RecordSelectionViewModel>(
            RecordSelectionServices{settings_, permissionsManager_, mouseManager(),
                                    captureDeviceManager(), audioManager(), softwareUpdaterService_,
                                    desktopWindows_,
                                    std::make_shared<fnd::Log>(fnd::Log::Category::window)},
            screenManager(), environment_.windowSystem, weak_from_this(), environment_.mainLoop);
    }
    return recordSelectionViewModel_;
}

const std::shared_ptr<CountdownViewModel>& MainCoordinator::countdownViewModel() {
    if (!countdownViewModel_) {
        countdownViewModel_ = std::make_shared<CountdownViewModel>(weak_from_this());
    }
    return countdownViewModel_;
}

const std::shared_ptr<RecordingViewModel>& MainCoordinator::recordingViewModel() {
    if (!recordingViewModel_) {
        recordingViewModel_ = std::make_shared<RecordingViewModel>(
            RecordingServices{settings_, captureDeviceManager(), recordingBackends_},
            environment_.application, environment_.mainLoop);
        // The coordinator link is assigned after construction, as a weak reference, rather than
        // passed to the constructor.
        recordingViewModel_->coordinator = weak_from_this();
    }
    return recordingViewModel_;
}

ScreenManager& MainCoordinator::screenManager() {
    if (!screenManager_) {
        // The screen manager is uniquely owned, so callers get a reference that stays valid only
        // while the coordinator keeps it.
        screenManager_ =
            std::make_unique<ScreenManager>(environment_.windowSystem, environment_.mainLoop);
    }
    return *screenManager_;
}

const std::shared_ptr<MouseManager>& MainCoordinator::mouseManager() {
    if (!mouseManager_) {
        mouseManager_ = std::make_shared<MouseManager>(
            std::make_shared<fnd::Log>(fnd::Log::Category::mouse), pointerEvents_);
    }
    return mouseManager_;
}

const std::shared_ptr<KeyboardManager>& MainCoordinator::keyboardManager() {
    if (!keyboardManager_) {
        keyboardManager_ = std::make_shared<KeyboardManager>();
    }
    return keyboardManager_;
}

const std::function<void(const Screen&)>& MainCoordinator::monitorRecordingScreenUpdateClosure() {
    if (!monitorRecordingScreenUpdateClosure_) {
        std::weak_ptr<MainCoordinator> weak = weak_from_this();
        // The closure captures the coordinator weakly, so a window style holding it cannot keep
        // the coordinator alive. After the coordinator is gone, calls do nothing. The
        // record-selection and recording windows share this one closure, and both write the
        // current screen into recordingScreen_.
        monitorRecordingScreenUpdateClosure_ = [weak](const Screen& screen) {
            if (auto self = weak.lock()) {
                self->recordingScreen_ = screen;
            }
        };
    }
    return monitorRecordingScreenUpdateClosure_;
}

const std::shared_ptr<RecordFrameInfoViewOverlayModel>&
MainCoordinator::recordFrameInfoViewOverlayModel() {
    if (!recordFrameInfoViewOverlayModel_) {
        std::weak_ptr<MainCoordinator> weak = weak_from_this();
        recordFrameInfoViewOverlayModel_ = std::make_shared<RecordFrameInfoViewOverlayModel>(
            std::make_shared<RecordFrameEmptyInfo>(), screenManager(), settings_,
            [weak](const RecordTarget& target) {
                // startRecordingClosure_ is read when the target arrives, not when the model is
                // built. A closure assigned later is still used, and an empty one makes the start
                // a no-op.
                if (auto self = weak.lock(); self && self->startRecordingClosure_) {
                    self->startRecordingClosure_(target);
                }
            },
            weak_from_this(), environment_.mainLoop);
    }
    return recordFrameInfoViewOverlayModel_;
}

const std::shared_ptr<RecordAreaViewModel>& MainCoordinator::recordAreaViewModel() {
    if (!recordAreaViewModel_) {
        const auto screens = screenManager().screens();
        // The area model starts on the first screen the screen manager reports. When the list is
        // empty it falls back to Screen::detached().
        recordAreaViewModel_ = std::make_shared<RecordAreaViewModel>(
            screens.empty() ? Screen::detached() : screens.front(), mouseManager(),
            weak_from_this(), environment_.mainLoop);
    }
    return recordAreaViewModel_;
}

const std::function<void()>& MainCoordinator::monitorWindowCloseClosure() {
    if (!monitorWindowCloseClosure_) {
        std::weak_ptr<MainCoordinator> weak = weak_from_this();
        monitorWindowCloseClosure_ = [weak] {
            if (auto self = weak.lock()) {
                // Closing a window that carries this closure brings the record selection back.
                self->showRecordSelection(false, true);
            }
        };
    }
    return monitorWindowCloseClosure_;
}

const std::shared_ptr<WindowStateObserver>& MainCoordinator::uploadViewWindowObserver() {
    if (!uploadViewWindowObserver_) {
        uploadViewWindowObserver_ = std::make_shared<WindowStateObserver>();
        // The observer watches the upload window only if that window exists when the observer is
        // first built. createUploadWindow clears the observer after making the window, so the next
        // call builds one that watches the new window.
        if (auto upload = window(Window::upload)) {
            uploadViewWindowObserver_->observe(*upload);
        }
    }
    return uploadViewWindowObserver_;
}

const std::shared_ptr<DeviceMirrorViewModel>& MainCoordinator::deviceMirrorViewModel() {
    if (!deviceMirrorViewModel_) {
        std::weak_ptr<MainCoordinator> weak = weak_from_this();
        // Building this model also builds the device-screen mirror model. Its start closure calls
        // startRecording directly, unlike the overlay and area-info starts, which go through
        // startRecordingClosure_.
        deviceMirrorViewModel_ = std::make_shared<DeviceMirrorViewModel>(
            weak_from_this(), deviceScreenMirrorViewModel(), [weak](const RecordTarget& target) {
                if (auto self = weak.lock()) {
                    self->startRecording(target);
                }
            });
    }
    return deviceMirrorViewModel_;
}

const std::shared_ptr<DeviceScreenMirrorViewModel>& MainCoordinator::deviceScreenMirrorViewModel() {
    if (!deviceScreenMirrorViewModel_) {
        deviceScreenMirrorViewModel_ = std::make_shared<DeviceScreenMirrorViewModel>();
    }
    return deviceScreenMirrorViewModel_;
}

// MARK: - Creating windows

std::shared_ptr<AppWindow> MainCoordinator::makeWindow(std::string_view viewName,
                                                       std::shared_ptr<void> viewModel,
                                                       WindowStyle style) {
    // The identifier is read before the style is moved into the factory, since the style must not
    // be read after it is moved from.
    const Window identifier = style.window;
    std::shared_ptr<AppWindow> made;
    if (style.isPanel) {
        made = CustomisablePanel::make(environment_.windowSystem, environment_.mainLoop,
                                       std::move(style));
    } else {
        made = CustomisableWindow::make(environment_.windowSystem, environment_.mainLoop,
                                        std::move(style));
    }
    // The hosting view picks the view by its name and carries the model type-erased as a
    // shared_ptr<void>.
    made->setContentView(
        std::make_shared<AlwaysTopPanelHostingView>(std::string(viewName), std::move(viewModel)));
    // Area-overlay windows are not stored in windows_, so the returned pointer is their only
    // handle here. Any other window replaces an earlier entry with the same identifier.
    if (identifier != Window::areaOverlay) {
        windows_[identifier] = made;
    }
    return made;
}

void MainCoordinator::createRecordSelectionWindow() {
    auto style = WindowStyle::forWindow(Window::recordSelection);
    // The record-selection window reports screen changes into recordingScreen_ through the shared
    // closure.
    style.monitorScreenUpdateClosure = monitorRecordingScreenUpdateClosure();
    makeWindow(ViewNames::recordSelection, recordSelectionViewModel(), std::move(style));
}

void MainCoordinator::createGrantAccessWindow() {
    // A new grant-access model is made on each call and is not stored on the coordinator.
    makeWindow(
        ViewNames::grantAccess,
        GrantAccessViewModel::make(environment_.mainLoop, permissionsManager_, weak_from_this()),
        WindowStyle::forWindow(Window::grantAccess));
}

void MainCoordinator::createOverlayWindow() {
    makeWindow(ViewNames::frameInfoOverlay, recordFrameInfoViewOverlayModel(),
               WindowStyle::forWindow(Window::overlay));
}

std::shared_ptr<AppWindow> MainCoordinator::createAreaOverlayWindow(
    const Screen& screen, std::shared_ptr<RecordAreaOverlayViewModel> model) {
    auto style = WindowStyle::forWindow(Window::areaOverlay);
    // The overlay is pinned to the given screen, and the caller must keep the returned window
    // because makeWindow does not register it.
    style.fullStickingScreen = screen;
    return makeWindow(ViewNames::areaOverlay, std::move(model), std::move(style));
}

void MainCoordinator::createAreaFrameWindow() {
    // Getting the area model also builds it, and the screen and mouse managers, if no earlier call
    // did.
    const auto& area = recordAreaViewModel();
    auto style = WindowStyle::forWindow(Window::areaFrame);
    style.monitorFrameUpdateClosure = area->monitorFrameUpdateClosure();
    style.monitorDraggingClosure = area->monitorDraggingClosure();
    std::weak_ptr<RecordAreaViewModel> weakArea = area;
    // The frame window's screen updates go to the area model through a weak reference, so the
    // window does not own the model.
    style.monitorScreenUpdateClosure = [weakArea](const Screen& screen) {
        if (auto model = weakArea.lock()) {
            model->currentScreen = screen;
        }
    };
    std::weak_ptr<MainCoordinator> weak = weak_from_this();
    // When the model places an area, the frame window is resized to the placed rect inset by minus
    // kFrameMargin on both axes. This only happens while the coordinator and the frame window both
    // exist.
    area->setAreaClosure = [weak](const fnd::Rect& placed) {
        auto self = weak.lock();
        if (auto frameWindow = self ? self->window(Window::areaFrame) : nullptr) {
            const double margin = RecordAreaViewModel::kFrameMargin;
            frameWindow->setFrame(placed.insetBy(-margin, -margin), true);
        }
    };
    area->screensClosure = [weak] {
        auto self = weak.lock();
        // Once the coordinator is gone, the model is given an empty screen list.
        return self ? self->environment_.windowSystem.screens() : std::vector<Screen>{};
    };
    makeWindow(ViewNames::areaFrame, area, std::move(style));
}

void MainCoordinator::createAreaInfoWindow() {
    std::weak_ptr<MainCoordinator> weak = weak_from_this();
    // Frame updates for the info panel are moved onto the main actor before the panel is touched,
    // and are dropped once the coordinator is gone.
    auto infoFrame = [weak](const fnd::Rect& frame) {
        if (auto self = weak.lock()) {
            self->onMainActor([frame](MainCoordinator& coordinator) {
                const auto info = coordinator.window(Window::areaInfo);
                if (!info) {
                    return;
                }
                // The panel joins the area selection the first time it is placed.
                if (!info->isVisible()) {
                    coordinator.displayWindow(Window::areaInfo);
                }
                info->setFrame(frame, true);
            });
        }
    };
    // This does the same as the area model's setAreaClosure, but on the main actor: the frame
    // window gets the area with the margin around it.
    auto areaFrame = [weak](const fnd::Rect& area) {
        if (auto self = weak.lock()) {
            self->onMainActor([area](MainCoordinator& coordinator) {
                if (auto frameWindow = coordinator.window(Window::areaFrame)) {
                    const double margin = RecordAreaViewModel::kFrameMargin;
                    frameWindow->setFrame(area.insetBy(-margin, -margin), true);
                }
            });
        }
    };
    auto aspectRatio = [weak](const std::optional<fnd::Size>& ratio) {
        auto self = weak.lock();
        if (self) {
            // The lock is stored on the area model even when the frame window does not exist yet.
            self->recordAreaViewModel()->aspectRatioLock = ratio;
        }
        const auto frameWindow = self ? self->window(Window::areaFrame) : nullptr;
        if (!frameWindow) {
            return;
        }
        if (ratio) {
            frameWindow->setAspectRatio(*ratio);
        } else {
            // Clearing the lock sets 1×1 resize increments on the frame window in place of the
            // aspect ratio.
            frameWindow->setResizeIncrements(fnd::Size{1, 1});
        }
    };
    auto start = [weak](const RecordTarget& target) {
        if (auto self = weak.lock()) {
            if (self->startRecordingClosure_) {
                self->startRecordingClosure_(target);
            }
            // The area selection is closed after a start even when no start closure is set.
            self->closeAreaSelection();
        }
    };
    // The info model is kept on the coordinator as well as being handed to its window.
    recordAreaFrameInfoViewModel_ = RecordAreaFrameInfoViewModel::make(
        weak_from_this(), settings_, recordAreaViewModel(), environment_.mainLoop,
        std::move(infoFrame), std::move(areaFrame), std::move(aspectRatio), std::move(start));
    makeWindow(ViewNames::areaInfo, recordAreaFrameInfoViewModel_,
               WindowStyle::forWindow(Window::areaInfo));
}

void MainCoordinator::createCountdownWindow() {
    makeWindow(ViewNames::countdown, countdownViewModel(),
               WindowStyle::forWindow(Window::countdown));
}

void MainCoordinator::createRecordingWindow() {
    auto style = WindowStyle::forWindow(Window::recording);
    // The recording window shares the selection window's screen closure, so recordingScreen_
    // follows whichever of the two reported last.
    style.monitorScreenUpdateClosure = monitorRecordingScreenUpdateClosure();
    makeWindow(ViewNames::recording, recordingViewModel(), std::move(style));
}

void MainCoordinator::createAuthorizationWindow() {
    auto style = WindowStyle::forWindow(Window::authorization);
    // Closing the authorization window runs showRecordSelection through the shared close closure.
    style.monitorWindowCloseClosure = monitorWindowCloseClosure();
    makeWindow(ViewNames::authorization, authorizationViewModel_, std::move(style));
}

void MainCoordinator::createUploadWindow(std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater,
                                         UploadUpdater uploadUpdater) {
    UploadEnvironment environment = uploadEnvironment_;
    if (!environment.hasSession) {
        std::weak_ptr<AuthorizationProtocol> authorization = authorizationService_;
        // When no hasSession was supplied, one is added that asks the authorization service
        // through a weak reference. It answers false once the service is gone or has no session
        // id.
        environment.hasSession = [authorization] {
            const auto service = authorization.lock();
            return service && service->hasSessionId();
        };
    }
    uploadViewModel_ = UploadViewModel::make(weak_from_this(), std::move(statusBarIconUpdater),
                                             std::move(uploadUpdater), std::move(environment));
    makeWindow(ViewNames::upload, uploadViewModel_, WindowStyle::forWindow(Window::upload));
    // The observer is cleared after the new window is registered, so the call below builds one
    // that watches this window.
    uploadViewWindowObserver_.reset();
    // The window holds back a new screen while it is hidden.
    std::weak_ptr<UploadViewModel> model = uploadViewModel_;
    // The new subscription replaces any earlier one and forwards the window's hidden state to the
    // upload model while that model is alive.
    uploadWindowHiddenSubscription_ =
        uploadViewWindowObserver()->isHidden.sink([model](bool hidden) {
            if (const auto upload = model.lock()) {
                upload->setWindowHidden(hidden);
            }
        });
}

void MainCoordinator::createDeviceWindow() {
    auto style = WindowStyle::forWindow(Window::device);
    style.monitorFrameUpdateClosure = deviceMirrorViewModel()->frameChangeClosure();
    // Both calls to deviceMirrorViewModel() return the same cached model, so the frame closure and
    // the window's model refer to one instance.
    makeWindow(ViewNames::deviceMirror, deviceMirrorViewModel(), std::move(style));
}

void MainCoordinator::createDeviceScreenWindow() {
    makeWindow(ViewNames::deviceScreenMirror, deviceScreenMirrorViewModel(),
               WindowStyle::forWindow(Window::deviceScreen));
}

}  // namespace mw
