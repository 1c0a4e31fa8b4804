#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/RepeatingTimer.h"
#include "Foundation/Reactive/CurrentValueSubject.h"

#include <array>
#include <memory>
#include <string>

namespace mw {

// The status item's icon name: the still icon, or while an upload runs the four animation
// steps, one every 0.5 s, the first half a second after the upload started.
//
// THREADING CONTRACT: main thread only; the timer ticks on the main loop, which must outlive
// the updater.
class StatusBarIconUpdater {
public:
    static constexpr double kStepSeconds = 0.5;
    static constexpr const char* kStillIcon = "icon.statusbar";
    static constexpr std::array<const char*, 4> kIcons = {
        "icon.statusbar.sequence.0", "icon.statusbar.sequence.1", "icon.statusbar.sequence.2",
        "icon.statusbar.sequence.3"};

    explicit StatusBarIconUpdater(fnd::MainLoop& mainLoop) : mainLoop_(mainLoop) {}

    fnd::CurrentValueSubject<std::string> iconName{std::string(kStillIcon)};

    // On: the step counter starts again at 0 and the animation (re)starts; a running one is
    // replaced, so two calls never advance the counter twice per step. Off: the still icon.
    void setUploading(bool uploading);
    bool isUploading() const { return timer_ != nullptr; }
    int value() const { return value_; }

private:
    void step();

    fnd::MainLoop& mainLoop_;
    int value_ = 0;
    std::unique_ptr<fnd::RepeatingTimer> timer_;
};

}  // namespace mw
