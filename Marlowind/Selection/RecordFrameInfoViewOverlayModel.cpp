/*
 * Holds the target the frame-info overlay shows and turns size choices into resizes. chooseSize
 * and confirmCustomSize both lead to applySize, which asks the target to resize. For a window
 * target, a chain of delayed watchResize calls then reads the window frame until it matches or the
 * checks run out. The chain publishes done or refused and asks the coordinator to show the overlay
 * again. update, applySize and each watch share resizeGeneration_: bumping it makes every watch in
 * flight stop. The size menus are rebuilt at every call from the target's display and the screens
 * known then.
 */
#include "Marlowind/Selection/RecordFrameInfoViewOverlayModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mw {
namespace {

// A window manager may round a size to whole device pixels.
bool sameSize(fnd::Size a, fnd::Size b) {
    // Within one point on each side, so 1279.5 by 720 counts as 1280 by 720.
    return std::abs(a.width - b.width) < 1.0 && std::abs(a.height - b.height) < 1.0;
}

}  // namespace

RecordFrameInfoViewOverlayModel::RecordFrameInfoViewOverlayModel(
    RecordTarget initial, ScreenManager& screenManager,
    std::shared_ptr<AppSettingsProtocol> appSettings, StartRecordingClosure startClosure,
    std::weak_ptr<BaseCoordinatorProtocol> coordinator, fnd::MainLoop& mainLoop)
    : info(std::move(initial)),
      startRecordingClosure(std::move(startClosure)),
      screenManager_(screenManager),
      appSettings_(std::move(appSettings)),
      coordinator_(std::move(coordinator)),
      mainLoop_(mainLoop) {}

void RecordFrameInfoViewOverlayModel::update(const RecordTarget& target) {
    const RecordTarget previous = info.value();
    const bool sameWindow = previous && target && previous->window && target->window &&
                            *previous->window == *target->window;
    // A size chosen for another target does not stand for this one.
    if (!sameWindow) {
        // Clearing the choice lets chooseSize act on the same size for the new target. A resize in
        // progress is abandoned by bumping the generation, which stops its watch, and returning to
        // idle.
        selectedSize = fnd::Size::zero();
        if (resizeState.value() != ResizeState::idle) {
            ++resizeGeneration_;
            resizeState.send(ResizeState::idle);
        }
    }
    // Listeners see the editor close before the new target arrives, then a menu change.
    isCustomSizing.send(false);
    info.send(target);
    objectWillChange.send(true);
}

std::optional<Screen> RecordFrameInfoViewOverlayModel::targetDisplay() const {
    const RecordTarget target = info.value();
    if (!target || !target->window) {
        return std::nullopt;
    }
    // Only window targets have a display here, and all other kinds get nothing, so their presets
    // carry no display.
    return target->window->screen(screenManager_.screens());
}

std::vector<SizeInfo> RecordFrameInfoViewOverlayModel::sizesMax() const {
    const auto display = targetDisplay();
    const auto screens = screenManager_.screens();
    // All three presets are built from one snapshot of the display and the screens.
    return {SizeInfo::single({1280, 720}, display, screens),
            SizeInfo::single({1920, 1080}, display, screens),
            SizeInfo::single({2560, 1440}, display, screens)};
}

std::vector<SizeInfo> RecordFrameInfoViewOverlayModel::sizesDefined() const {
    const auto display = targetDisplay();
    const auto screens = screenManager_.screens();
    return {SizeInfo::group("4:3", {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}},
                            display, screens),
            SizeInfo::group("16:9", {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}}, display,
                            screens),
            SizeInfo::group("16:10",
                            {{640, 400},
                             {800, 500},
                             {1024, 640},
                             {1280, 800},
                             {1440, 900},
                             {1680, 1050},
                             {1920, 1200},
                             {2560, 1600}},
                            display, screens),
            SizeInfo::group("Square", {{640, 640}, {800, 800}, {1024, 1024}, {1600, 1600}}, display,
                            screens)};
}

std::vector<SizeInfo> RecordFrameInfoViewOverlayModel::userSizes() const {
    const auto display = targetDisplay();
    const auto screens = screenManager_.screens();
    std::vector<SizeInfo> list;
    for (const fnd::Size& size : appSettings_->userSizes().sizes) {
        list.push_back(SizeInfo::single(size, display, screens));
    }
    return list;
}

void RecordFrameInfoViewOverlayModel::chooseSize(fnd::Size size) {
    // selectedSize is set even when there is no target to resize.
    if (size == selectedSize) {
        return;
    }
    selectedSize = size;
    applySize(size);
}

void RecordFrameInfoViewOverlayModel::applySize(fnd::Size size) {
    const RecordTarget target = info.value();
    if (!target) {
        return;
    }
    // Every kind receives the resize. A target without a window is redrawn at once, with no watch.
    target->resize(size);
    if (!target->window) {
        showAgain();
        return;
    }
    // The window manager answers in its own time: the frame is read until it shows the size
    // or the time is up.
    requestedSize = size;
    resizeState.send(ResizeState::resizing);
    // With a 1.5 second timeout and a 0.05 second interval, ceil gives about thirty checks.
    const int checks = static_cast<int>(std::ceil(kSettleTimeoutSeconds / kSettleCheckSeconds));
    // The bump comes before the first watch captures the generation, so any older watch stops at
    // its next check.
    ++resizeGeneration_;
    watchResize(size, checks);
}

void RecordFrameInfoViewOverlayModel::watchResize(fnd::Size wanted, int checksLeft) {
    std::weak_ptr<RecordFrameInfoViewOverlayModel> weak = weak_from_this();
    const int generation = resizeGeneration_;
    mainLoop_.asyncAfter(kSettleCheckSeconds, [weak, wanted, checksLeft, generation] {
        auto self = weak.lock();
        // A superseded watch ends without touching resizeState.
        if (!self || generation != self->resizeGeneration_) {
            return;
        }
        const RecordTarget target = self->info.value();
        if (!target || !target->window) {
            // A target that lost its window ends the watch, leaving resizeState as it is.
            return;
        }
        const auto now = target->window->frame();
        // A missing frame counts as not taken. Each check but the last schedules another, and the
        // last check decides between done and refused.
        const bool took = now && sameSize(now->size, wanted);
        if (!took && checksLeft > 1) {
            self->watchResize(wanted, checksLeft - 1);
            return;
        }
        if (now) {
            // The frame is updated even on refusal, so the overlay shows the size the window
            // really has.
            target->frame = *now;
        }
        self->resizeState.send(took ? ResizeState::done : ResizeState::refused);
        self->showAgain();
    });
}

void RecordFrameInfoViewOverlayModel::showAgain() {
    std::weak_ptr<RecordFrameInfoViewOverlayModel> weak = weak_from_this();
    // Deferred to the next main-loop turn, and a model gone by then does nothing.
    mainLoop_.async([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (auto coordinator = self->coordinator_.lock()) {
            coordinator->showFrameInfoOverlay(self->info.value(), nullptr);
        }
        self->objectWillChange.send(true);
    });
}

void RecordFrameInfoViewOverlayModel::saveCurrentSize() {
    const RecordTarget target = info.value();
    if (!target) {
        return;
    }
    UserSizes sizes = appSettings_->userSizes();
    // The target's current frame size is saved, not the last choice, and nothing prevents
    // duplicates.
    sizes.sizes.push_back(target->frame.size);
    appSettings_->setUserSizes(sizes);
    objectWillChange.send(true);
}

void RecordFrameInfoViewOverlayModel::removeUserSize(fnd::Size size) {
    UserSizes sizes = appSettings_->userSizes();
    // Removes every equal entry, or none.
    std::erase(sizes.sizes, size);
    appSettings_->setUserSizes(sizes);
    objectWillChange.send(true);
}

void RecordFrameInfoViewOverlayModel::beginCustomSizing() {
    const RecordTarget target = info.value();
    // A frame of one point or less on either side does not open the editor. The editor starts from
    // the current size.
    if (!target || target->frame.width() <= 1 || target->frame.height() <= 1) {
        return;
    }
    customSizeWidth = target->frame.width();
    customSizeHeight = target->frame.height();
    isCustomSizing.send(true);
    objectWillChange.send(true);
}

void RecordFrameInfoViewOverlayModel::confirmCustomSize() {
    if (customSizeWidth <= 1 || customSizeHeight <= 1) {
        return;
    }
    // selectedSize is not updated here, so a later menu choice of the same size still applies.
    isCustomSizing.send(false);
    applySize({customSizeWidth, customSizeHeight});
    objectWillChange.send(true);
}

void RecordFrameInfoViewOverlayModel::record() {
    if (startRecordingClosure) {
        // The current target is passed even when it is null.
        startRecordingClosure(info.value());
    }
}

}  // namespace mw
