#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/Audio/AudioManagerProtocol.h"
#include "Marlowind/Audio/AudioSourceDevice.h"
#include "Marlowind/Device/CaptureDeviceManagerProtocol.h"
#include "Marlowind/Permissions/PermissionsManagerProtocol.h"
#include "Marlowind/Selection/MouseManager.h"
#include "Marlowind/Selection/ScreenManager.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"

#include <memory>
#include <optional>

namespace mw {

// The record selection toolbar's model. Placeholder shape: the mode switches, the microphone
// choice and the active device as the coordinator drives them; hover tracking, menus,
// permissions and update hints come with the selection flow.
//
// THREADING CONTRACT: main thread only.
class RecordSelectionViewModel : public std::enable_shared_from_this<RecordSelectionViewModel> {
public:
    RecordSelectionViewModel(std::shared_ptr<AppSettingsProtocol> settings,
                             std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
                             ScreenManager& screenManager,
                             std::shared_ptr<MouseManager> mouseManager,
                             std::shared_ptr<CaptureDeviceManagerProtocol> captureDeviceManager,
                             std::shared_ptr<AudioManagerProtocol> audioManager,
                             std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
                             std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                             fnd::MainLoop& mainLoop);

    fnd::CurrentValueSubject<std::optional<AudioSourceDevice>> selectedAudioInputSource{
        std::nullopt};
    fnd::CurrentValueSubject<bool> isDisplayButtonPressed{false};
    fnd::CurrentValueSubject<bool> isWindowButtonPressed{false};
    fnd::CurrentValueSubject<bool> isAreaButtonPressed{false};
    fnd::CurrentValueSubject<bool> isDeviceButtonPressed{false};
    std::optional<CaptureDevice> activeCaptureDevice;

    AudioManagerProtocol& audioManager() const { return *audioManager_; }
    CaptureDeviceManagerProtocol& captureDeviceManager() const { return *captureDeviceManager_; }

    void displayButtonTapped();
    void windowButtonTapped();
    void areaButtonTapped();
    // 1 window, 2 area, 3 device, anything else display.
    void selectRecordMode(int mode);
    void stopDisplayMode();
    void stopWindowMode();
    void stopAreaMode();
    // Every mode off (display, window, area).
    void resetModeState();
    // Clears the highlight around a chosen target.
    void hideScreenOverlays();
    // The overlay's record button and the area's start: every mode off, then the recording.
    void confirmTarget(const RecordTarget& target);

private:
    void startAreaMode();
    // Queued: lays the overlay over `target` or closes it.
    void showFrameInfo(const RecordTarget& target);
    StartRecordingClosure confirmClosure();

    std::shared_ptr<AppSettingsProtocol> settings_;
    std::shared_ptr<PermissionsManagerProtocol> permissionsManager_;
    ScreenManager& screenManager_;
    std::shared_ptr<MouseManager> mouseManager_;
    std::shared_ptr<CaptureDeviceManagerProtocol> captureDeviceManager_;
    std::shared_ptr<AudioManagerProtocol> audioManager_;
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService_;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    fnd::MainLoop& mainLoop_;
};

}  // namespace mw
