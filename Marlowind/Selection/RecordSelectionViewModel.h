#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/App/Windowing/WindowSystem.h"
#include "Marlowind/Audio/AudioManagerProtocol.h"
#include "Marlowind/Audio/AudioSourceDevice.h"
#include "Marlowind/Device/CaptureDeviceManagerProtocol.h"
#include "Marlowind/Permissions/PermissionsManagerProtocol.h"
#include "Marlowind/Selection/AudioButtonViewModel.h"
#include "Marlowind/Selection/DesktopWindowsProtocol.h"
#include "Marlowind/Selection/DisplayFrameManager.h"
#include "Marlowind/Selection/MouseManager.h"
#include "Marlowind/Selection/RecordSelectionAction.h"
#include "Marlowind/Selection/ScreenManager.h"
#include "Marlowind/Selection/ScreenOptionsViewModel.h"
#include "Marlowind/Selection/ScreenOverlayManager.h"
#include "Marlowind/Selection/WindowFrameManager.h"
#include "Marlowind/Selection/WindowOptionsViewModel.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace mw {

// The services the selection toolbar's model works with.
struct RecordSelectionServices {
    std::shared_ptr<AppSettingsProtocol> settings;
    std::shared_ptr<PermissionsManagerProtocol> permissionsManager;
    std::shared_ptr<MouseManager> mouseManager;
    std::shared_ptr<CaptureDeviceManagerProtocol> captureDeviceManager;
    std::shared_ptr<AudioManagerProtocol> audioManager;
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService;
    // The desktop's windows and applications; null: no window is ever found.
    std::shared_ptr<DesktopWindowsProtocol> desktopWindows;
    std::shared_ptr<fnd::LogProtocol> logger;
};

// The record selection toolbar's model: turns button presses, hovering, menu choices and
// device events into one record target for the coordinator. Display, window and area modes
// exclude each other; hovering a display or window shows it in the frame-info overlay, whose
// record button confirms it; the display and window menus choose one directly and pause the
// hover until the next click. It also keeps the microphone choice with its level meter, the
// settings menu, the permission flags, the update hint and the attached devices.
//
// THREADING CONTRACT: main thread only. Create it with std::make_shared; closures handed out
// hold it weakly.
class RecordSelectionViewModel : public std::enable_shared_from_this<RecordSelectionViewModel> {
public:
    using Action = RecordSelectionAction;
    enum class SettingsToggle {
        hideDock,
        hideDesktopIcons,
        hideAppDockIcon,
        disableSystemNotifications,
        showsCursor
    };
    // The menus a toolbar button opens under the pointer.
    enum class MenuRequest { settings, device };

    // The countdown entries of the settings menu, in seconds (0: no countdown).
    static constexpr std::array<int, 8> kCountdownEntries{0, 1, 2, 3, 4, 5, 7, 10};
    // The microphone menu's help article.
    static constexpr const char* kMicrophoneHelpAddress =
        "https://help.marlowind.com/articles/enable-your-microphone";

    RecordSelectionViewModel(RecordSelectionServices services, ScreenManager& screenManager,
                             WindowSystem& windowSystem,
                             std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                             fnd::MainLoop& mainLoop);
    ~RecordSelectionViewModel();

    // Published state.
    fnd::CurrentValueSubject<bool> isSoftwareUpdateExist{false};
    bool needDispalySoftwareUpdateInFeature = false;
    fnd::CurrentValueSubject<bool> isScreenCaptureUnauthorized{false};
    fnd::CurrentValueSubject<bool> isAccessibilityUnauthorized{false};
    std::optional<Screen> focusedScreen;
    std::optional<AccessibilityWindow> focusedWindow;
    fnd::CurrentValueSubject<std::vector<AudioSourceDevice>> audioInputSources{{}};
    fnd::CurrentValueSubject<std::optional<AudioSourceDevice>> selectedAudioInputSource{
        std::nullopt};
    fnd::CurrentValueSubject<std::map<std::string, CaptureDevice>> captureDevices{{}};
    std::optional<CaptureDevice> activeCaptureDevice;
    fnd::CurrentValueSubject<bool> isDisplayButtonPressed{false};
    fnd::CurrentValueSubject<bool> isWindowButtonPressed{false};
    fnd::CurrentValueSubject<bool> isAreaButtonPressed{false};
    fnd::CurrentValueSubject<bool> isDeviceButtonPressed{false};
    std::optional<UIConstants::Window> currentWindowId;
    const std::shared_ptr<AudioButtonViewModel> audioButtonViewModel =
        std::make_shared<AudioButtonViewModel>();
    // Something the view shows changed.
    fnd::PassthroughSubject<bool> objectWillChange;
    // A button asks for its menu under the pointer.
    fnd::PassthroughSubject<MenuRequest> menuRequests;

    AudioManagerProtocol& audioManager() const { return *services_.audioManager; }
    CaptureDeviceManagerProtocol& captureDeviceManager() const {
        return *services_.captureDeviceManager;
    }

    // Built on first use.
    WindowFrameManager& windowFrameManager();
    DisplayFrameManager& displayFrameManager();
    ScreenOverlayManager& screenOverlayManager();
    ScreenOptionsViewModel& screenOptionsViewModel();
    WindowOptionsViewModel& windowOptionsViewModel();

    // Buttons and modes.
    void displayButtonTapped();
    void windowButtonTapped();
    void areaButtonTapped();
    void deviceButtonTapped();
    void settingsButtonTapped();
    // 1 window, 2 area, 3 device, anything else display.
    void selectRecordMode(int mode);
    void handle(const Action& action);
    void stopDisplayMode();
    void stopWindowMode();
    void stopAreaMode();
    // Every mode off (display, window, area).
    void resetModeState();
    // Escape pressed while the toolbar has the keyboard: every mode ends, the toolbar stays.
    void escapePressed() { resetModeState(); }
    // The toolbar view appeared: the level meter runs again, and 5 s later a silent update
    // check runs, whatever became of the toolbar (and of this model) in between.
    void toolbarDidAppear();
    static constexpr double kSilentUpdateCheckDelaySeconds = 5.0;
    // The toolbar view was closed: every mode ends and the level meter stops (the microphone
    // stays chosen), so nothing runs while it is hidden.
    void toolbarDidDisappear();

    // Menus.
    void displayChosenFromMenu(const RecordTarget& target);
    void windowChosenFromMenu(std::uint32_t windowNumber);
    void selectAudioSource(const AudioSourceDevice& source);
    void selectNoAudio();
    void chooseDevice(const CaptureDevice& device);

    // The settings menu.
    bool isOn(SettingsToggle toggle) const;
    void toggle(SettingsToggle toggle);
    int countdownSeconds() const;
    void setCountdown(int seconds);

    // The record button of the frame-info overlay and the area's start: every mode off, the
    // target highlighted, then the recording.
    void confirmTarget(const RecordTarget& target);
    // Clears the highlight around a chosen target.
    void hideScreenOverlays();

    // Subscribes to every service stream; the toolbar view calls it when first shown.
    void observeServices();
    // True once, on the first toolbar drawn after both permissions are granted.
    bool consumeFirstLaunch();

private:
    void startDisplayMode(const std::optional<Screen>& screen);
    void startWindowMode(const std::optional<AccessibilityWindow>& window);
    void startAreaMode();
    // Queued: lays the overlay over `target` or closes it.
    void showFrameInfo(const RecordTarget& target);
    RecordTarget displayTarget(const std::optional<Screen>& screen) const;
    RecordTarget windowTarget(const std::optional<AccessibilityWindow>& window) const;
    StartRecordingClosure confirmClosure();
    void later(std::function<void(RecordSelectionViewModel&)> step);
    void activateApplicationOf(const AccessibilityWindow& window);
    void refreshAudioButton();
    void evaluatePermissions();
    void startDeviceMonitoring();
    void deviceConnectionChanged(const CaptureDevice& device, ConnectionType type);
    void stopActiveDevice();
    void publishChange() { objectWillChange.send(true); }

    RecordSelectionServices services_;
    ScreenManager& screenManager_;
    WindowSystem& windowSystem_;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    fnd::MainLoop& mainLoop_;
    std::shared_ptr<WindowFrameManager> windowFrameManager_;
    std::unique_ptr<DisplayFrameManager> displayFrameManager_;
    std::unique_ptr<ScreenOverlayManager> screenOverlayManager_;
    std::unique_ptr<ScreenOptionsViewModel> screenOptionsViewModel_;
    std::unique_ptr<WindowOptionsViewModel> windowOptionsViewModel_;
    bool isObservingServices_ = false;
    bool isMonitoringDevices_ = false;
    fnd::CancellableSet cancellables_;
};

}  // namespace mw
