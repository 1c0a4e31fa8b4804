#pragma once

#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/Selection/RecordAreaViewModel.h"

#include <functional>
#include <memory>
#include <optional>

namespace mw {

// The size and aspect panel beside the area. Placeholder shape: the four closures the
// coordinator provides and start(); the fields, ratios and saved dimensions come with the area
// selection.
//
// THREADING CONTRACT: main thread only.
class RecordAreaFrameInfoViewModel {
public:
    using FrameClosure = std::function<void(const fnd::Rect&)>;
    using AspectRatioClosure = std::function<void(const std::optional<fnd::Size>&)>;

    RecordAreaFrameInfoViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                                 std::shared_ptr<AppSettingsProtocol> settings,
                                 std::shared_ptr<RecordAreaViewModel> recordAreaViewModel,
                                 FrameClosure monitorFrameUpdateClosure,
                                 FrameClosure monitorRecordAreaFrameUpdateClosure,
                                 AspectRatioClosure monitorAspectRatioClosure,
                                 StartRecordingClosure startRecordingClosure);

    FrameClosure monitorFrameUpdateClosure;
    FrameClosure monitorRecordAreaFrameUpdateClosure;
    AspectRatioClosure monitorAspectRatioClosure;
    StartRecordingClosure startRecordingClosure;

    // Builds the area target from the area model and hands it to the start closure.
    void start();

private:
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::shared_ptr<AppSettingsProtocol> settings_;
    std::shared_ptr<RecordAreaViewModel> recordAreaViewModel_;
};

}  // namespace mw
