#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/Selection/RecordFrameInfoProtocol.h"
#include "Marlowind/Selection/ScreenManager.h"
#include "Marlowind/Selection/SizeInfo.h"

#include <memory>
#include <optional>
#include <vector>

namespace mw {

// The frame-info overlay over the hovered display or window: the target shown, its size menus
// (presets with their availability on the target's display, the user's own sizes, a custom
// size) and the record button. Choosing a size resizes a window target's real window; the
// window manager answers later, so the model watches the window settle and tells whether it
// took the size.
//
// THREADING CONTRACT: main thread only.
class RecordFrameInfoViewOverlayModel
    : public std::enable_shared_from_this<RecordFrameInfoViewOverlayModel> {
public:
    // What became of the last size asked of the window.
    enum class ResizeState { idle, resizing, done, refused };

    // How often and how long the window is read after a resize request.
    static constexpr double kSettleCheckSeconds = 0.05;
    static constexpr double kSettleTimeoutSeconds = 1.5;

    RecordFrameInfoViewOverlayModel(RecordTarget info, ScreenManager& screenManager,
                                    std::shared_ptr<AppSettingsProtocol> appSettings,
                                    StartRecordingClosure startRecordingClosure,
                                    std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                                    fnd::MainLoop& mainLoop);

    fnd::CurrentValueSubject<RecordTarget> info;
    fnd::CurrentValueSubject<bool> isCustomSizing{false};
    double customSizeWidth = 0;
    double customSizeHeight = 0;
    fnd::Size selectedSize = fnd::Size::zero();
    fnd::CurrentValueSubject<ResizeState> resizeState{ResizeState::idle};
    // The size last asked of the window.
    fnd::Size requestedSize = fnd::Size::zero();
    // The menus or the size line may have changed.
    fnd::PassthroughSubject<bool> objectWillChange;
    StartRecordingClosure startRecordingClosure;

    // A new target: the custom editor closes and the last choice is forgotten.
    void update(const RecordTarget& target);
    // A row of the resize menu: the same size twice in a row acts once.
    void chooseSize(fnd::Size size);
    void applySize(fnd::Size size);
    void saveCurrentSize();
    // Every user size equal to `size` goes.
    void removeUserSize(fnd::Size size);
    void beginCustomSizing();
    void confirmCustomSize();
    // The record button.
    void record();

    // 1280 x 720, 1920 x 1080, 2560 x 1440, available as they fit the display of the target
    // shown now (a menu drawn for a window on a small display and then for one on a large
    // display must not keep the first one's limits).
    std::vector<SizeInfo> sizesMax() const;
    // "4:3", "16:9", "16:10", "Square", for the target shown now.
    std::vector<SizeInfo> sizesDefined() const;
    // The settings' user sizes, read anew at every call.
    std::vector<SizeInfo> userSizes() const;

private:
    std::optional<Screen> targetDisplay() const;
    void watchResize(fnd::Size wanted, int checksLeft);
    void showAgain();

    ScreenManager& screenManager_;
    std::shared_ptr<AppSettingsProtocol> appSettings_;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    fnd::MainLoop& mainLoop_;
    // Each request gets a number; a watch of an older one stops.
    int resizeGeneration_ = 0;
};

}  // namespace mw
