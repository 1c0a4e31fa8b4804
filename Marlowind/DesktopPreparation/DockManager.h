#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"
#include "Marlowind/DesktopPreparation/DesktopSettingsProtocol.h"

#include <memory>

namespace mw {

// Lets the GNOME dock (the dash-to-dock extension, also Ubuntu's dock) hide itself while a
// recording runs. The dock counts as hiding itself when it is not fixed ("dock-fixed" false),
// auto-hides ("autohide" true) and does not merely dodge windows ("intellihide" false): then it
// stays out of the picture until the pointer touches its edge. Switching auto-hiding on
// remembers the three keys and switching it off puts them back as they were, so the user's own
// dock settings return unchanged. Without the extension's schema nothing happens.
//
// Failures are written as "error:" lines to standard output and otherwise swallowed.
//
// THREADING CONTRACT: main thread. The settings work runs on `queue`: reads wait for it,
// switching does not; the queue runs switches in the order they were asked for. Work already
// queued still runs after the manager goes.
class DockManager {
public:
    static constexpr const char* kSchema = "org.gnome.shell.extensions.dash-to-dock";

    DockManager(std::shared_ptr<DesktopSettingsProtocol> settings,
                std::shared_ptr<fnd::DispatchQueue> queue);

    // Whether the dock was hiding itself before the recording (prepareForRecording()).
    bool previousStatus = false;

    // Reads the dock's state on the queue and waits for it; false when it cannot be read.
    bool isDockAutohidden();
    // Switches auto-hiding on or off on the queue, without waiting.
    void setDockAutohide(bool on);
    void enableDockAutohide() { setDockAutohide(true); }
    void disableDockAutohide() { setDockAutohide(false); }

    // At the start of a recording: remembers the dock's state in previousStatus and switches
    // auto-hiding on when it was off.
    void prepareForRecording();
    // At its end: switches auto-hiding off again when prepareForRecording() switched it on;
    // nothing otherwise (also when there was no prepareForRecording()).
    void restoreAfterRecording();

private:
    struct State;
    std::shared_ptr<State> state_;
    std::shared_ptr<fnd::DispatchQueue> queue_;
    bool prepared_ = false;
};

}  // namespace mw
