#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/Selection/RecordFrameInfoProtocol.h"
#include "Marlowind/Selection/ScreenManager.h"

#include <memory>

namespace mw {

// The frame-info overlay over the hovered display or window, with its record button.
// Placeholder shape: the target shown and the start closure; the size menus come with the
// overlay.
//
// THREADING CONTRACT: main thread only.
class RecordFrameInfoViewOverlayModel {
public:
    RecordFrameInfoViewOverlayModel(RecordTarget info, ScreenManager& screenManager,
                                    std::shared_ptr<AppSettingsProtocol> appSettings,
                                    StartRecordingClosure startRecordingClosure);

    fnd::CurrentValueSubject<RecordTarget> info;
    StartRecordingClosure startRecordingClosure;

    // The record button.
    void startRecording();

private:
    ScreenManager& screenManager_;
    std::shared_ptr<AppSettingsProtocol> appSettings_;
};

}  // namespace mw
