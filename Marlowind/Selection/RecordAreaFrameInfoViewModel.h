#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/Selection/AspectRatioOptions.h"
#include "Marlowind/Selection/RecordAreaViewModel.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// The panel beside the area: where it stands, the area's position and size as editable fields
// (y counted from the display's top), the aspect-ratio lock, the saved dimensions and the
// record button.
//
// THREADING CONTRACT: main thread only.
class RecordAreaFrameInfoViewModel
    : public std::enable_shared_from_this<RecordAreaFrameInfoViewModel> {
public:
    using FrameClosure = std::function<void(const fnd::Rect&)>;
    using AspectRatioClosure = std::function<void(const std::optional<fnd::Size>&)>;

    // Where the panel stands relative to the area.
    enum class Position { top, bottom, right, left, center };
    // The four text fields.
    enum class Field { x, y, width, height };
    static constexpr std::array<Field, 4> kAllFields = {Field::x, Field::y, Field::width,
                                                        Field::height};
    static constexpr fnd::Size kInfoSize{246, 236};

    // Builds the model, subscribes it to the area and the coordinator's window display, and
    // places the panel for the area as it is.
    static std::shared_ptr<RecordAreaFrameInfoViewModel> make(
        std::weak_ptr<BaseCoordinatorProtocol> coordinator,
        std::shared_ptr<AppSettingsProtocol> settings,
        std::shared_ptr<RecordAreaViewModel> recordAreaViewModel, fnd::MainLoop& mainLoop,
        FrameClosure monitorFrameUpdateClosure, FrameClosure monitorRecordAreaFrameUpdateClosure,
        AspectRatioClosure monitorAspectRatioClosure, StartRecordingClosure startRecordingClosure);

    FrameClosure monitorFrameUpdateClosure;
    FrameClosure monitorRecordAreaFrameUpdateClosure;
    AspectRatioClosure monitorAspectRatioClosure;
    StartRecordingClosure startRecordingClosure;

    fnd::Size infoSize = kInfoSize;
    fnd::Rect currentFrame = fnd::Rect::zero();
    Position position = Position::top;
    fnd::CurrentValueSubject<AspectRatioOptions> aspectRatio{AspectRatioOptions::any};
    fnd::CurrentValueSubject<std::vector<fnd::Rect>> savedDimensions{{}};
    // The fields' texts may have changed.
    fnd::PassthroughSubject<bool> objectWillChange;

    void setAspectRatio(AspectRatioOptions option);
    void updateFrame(const fnd::Rect& frame);
    std::string text(Field field) const;
    // A field's edited text: only its digits count; the position stays on the display; with a
    // locked ratio a typed width sets the height (and a height the width).
    void setValue(const std::string& text, Field field);
    // The submit action of the size fields: no side below the smallest side.
    void confirmSize();
    void saveCurrentDimensions();
    void removeDimensions(std::size_t index);
    void applyDimensions(const fnd::Rect& dimensions);
    // Builds the area target from the area model and hands it to the start closure.
    void start();

    const std::shared_ptr<RecordAreaViewModel>& recordAreaViewModel() const {
        return recordAreaViewModel_;
    }

private:
    RecordAreaFrameInfoViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                                 std::shared_ptr<AppSettingsProtocol> settings,
                                 std::shared_ptr<RecordAreaViewModel> recordAreaViewModel,
                                 fnd::MainLoop& mainLoop);
    void subscribe();
    void setArea(const fnd::Rect& area);
    void storeSavedDimensions(std::vector<fnd::Rect> list);
    fnd::Rect screenFrame() const { return recordAreaViewModel_->currentScreen.frame; }

    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::shared_ptr<AppSettingsProtocol> settings_;
    std::shared_ptr<RecordAreaViewModel> recordAreaViewModel_;
    fnd::MainLoop& mainLoop_;
    fnd::CancellableSet cancellable_;
};

}  // namespace mw
