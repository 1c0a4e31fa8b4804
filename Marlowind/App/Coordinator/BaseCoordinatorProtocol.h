#pragma once

#include "Foundation/Reactive/Publisher.h"
#include "Marlowind/App/Windowing/UIConstantsWindow.h"
#include "Marlowind/Device/CaptureDevice.h"
#include "Marlowind/Device/VideoPreviewLayer.h"
#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <functional>
#include <memory>

namespace mw {

class StatusBarIconUpdater;

// Takes the chosen record target.
using StartRecordingClosure = std::function<void(const RecordTarget&)>;
// Takes an upload's progress in percent.
using UploadUpdater = std::function<void(int)>;

// What every view model asks of the coordinator: showing, hiding and closing the screens and
// routing between them.
//
// THREADING CONTRACT: main thread only. View models hold the coordinator weakly.
class BaseCoordinatorProtocol {
public:
    virtual ~BaseCoordinatorProtocol() = default;

    // Builds every window once and takes it off the screen again.
    virtual void setUp(std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater,
                       UploadUpdater uploadUpdater) = 0;
    // Routes to the first screen: the permission window, or the record selection (and the
    // sign-in prompt).
    virtual void start() = 0;
    // Shows the last main screen again.
    virtual void reopen() = 0;
    virtual UIConstants::Window latestWindow() const = 0;
    virtual void showRecordSelection(bool force, bool resetSelection) = 0;
    // 1 window selection, 2 area selection, 3 device selection, anything else display
    // selection.
    virtual void selectRecordMode(int mode) = 0;
    virtual void closeRecordSelection() = 0;
    // The countdown, or the recording at once.
    virtual void startRecording(const RecordTarget& target) = 0;
    virtual void cancelRecording() = 0;
    // The recording bar leaves the screen; the recording goes on.
    virtual void hideRecording() = 0;
    // Lays the overlay over `target`, or closes it when `target` is null.
    virtual void showFrameInfoOverlay(const RecordTarget& target,
                                      StartRecordingClosure onStart) = 0;
    virtual void showAreaSelection(StartRecordingClosure onStart) = 0;
    virtual void closeAreaSelection() = 0;
    virtual void showGrantAccess(bool force) = 0;
    virtual void grantAccessCompleted() = 0;
    virtual void showAuthorization() = 0;
    virtual void setLoginInProgress(bool inProgress) = 0;
    virtual void closeAuthorization() = 0;
    virtual void showUpload() = 0;
    virtual void closeUpload() = 0;
    virtual void showDeviceMirror(const CaptureDevice& device,
                                  std::shared_ptr<VideoPreviewLayer> previewLayer) = 0;
    virtual void updateDeviceMirrorSize(double widthPixels, double heightPixels) = 0;
    virtual void closeDeviceMirror() = 0;
    // The identifier of every window shown.
    virtual fnd::Publisher<UIConstants::Window> windowDisplayPublisher() const = 0;
};

}  // namespace mw
