#pragma once

#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"

#include <string>
#include <vector>

namespace mw::test {

// A coordinator that only writes down the operations the view models call, by name with
// their argument ("selectRecordMode 2", "showGrantAccess force").
class RecordingCoordinator final : public BaseCoordinatorProtocol {
public:
    // Grows by one entry per call, in call order. Nothing in this class clears it, so a test that
    // wants only the later calls must clear it itself.
    std::vector<std::string> calls;

    void setUp(std::shared_ptr<StatusBarIconUpdater>, UploadUpdater) override {
        calls.push_back("setUp");
    }
    void start() override { calls.push_back("start"); }
    void reopen() override { calls.push_back("reopen"); }
    UIConstants::Window latestWindow() const override { return UIConstants::Window::unknown; }
    // Flags are appended in a fixed order, force before reset. (true, true) gives
    // "showRecordSelection force reset" and (false, true) gives "showRecordSelection reset".
    void showRecordSelection(bool force, bool resetSelection) override {
        calls.push_back(std::string("showRecordSelection") + (force ? " force" : "") +
                        (resetSelection ? " reset" : ""));
    }
    // The mode is written in decimal, so mode 2 becomes "selectRecordMode 2".
    void selectRecordMode(int mode) override {
        calls.push_back("selectRecordMode " + std::to_string(mode));
    }
    void closeRecordSelection() override { calls.push_back("closeRecordSelection"); }
    void startRecording(const RecordTarget&) override { calls.push_back("startRecording"); }
    void cancelRecording() override { calls.push_back("cancelRecording"); }
    void hideRecording() override { calls.push_back("hideRecording"); }
    // Neither the target nor the closure is used, so no recording start that waits on the closure
    // ever follows.
    void showFrameInfoOverlay(const RecordTarget&, StartRecordingClosure) override {
        calls.push_back("showFrameInfoOverlay");
    }
    void showAreaSelection(StartRecordingClosure) override { calls.push_back("showAreaSelection"); }
    void closeAreaSelection() override { calls.push_back("closeAreaSelection"); }
    void showGrantAccess(bool force) override {
        calls.push_back(force ? "showGrantAccess force" : "showGrantAccess");
    }
    void grantAccessCompleted() override { calls.push_back("grantAccessCompleted"); }
    void showAuthorization() override { calls.push_back("showAuthorization"); }
    // Both states get an explicit word, so a test can tell a cleared progress flag from a missing
    // call.
    void setLoginInProgress(bool inProgress) override {
        calls.push_back(inProgress ? "setLoginInProgress true" : "setLoginInProgress false");
    }
    void closeAuthorization() override { calls.push_back("closeAuthorization"); }
    void showUpload() override { calls.push_back("showUpload"); }
    void closeUpload() override { calls.push_back("closeUpload"); }
    void showDeviceMirror(const CaptureDevice&, std::shared_ptr<VideoPreviewLayer>) override {
        calls.push_back("showDeviceMirror");
    }
    void updateDeviceMirrorSize(double, double) override {
        calls.push_back("updateDeviceMirrorSize");
    }
    void closeDeviceMirror() override { calls.push_back("closeDeviceMirror"); }
    // Subscribers get a stream that stays silent, because displayed_ is never sent on here.
    fnd::Publisher<UIConstants::Window> windowDisplayPublisher() const override {
        return displayed_.publisher();
    }

private:
    fnd::PassthroughSubject<UIConstants::Window> displayed_;
};

}  // namespace mw::test
