#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"
#include "Marlowind/DesktopPreparation/DesktopSettingsProtocol.h"

#include <memory>

namespace mw {

// Switches the desktop's notification banners off while a recording runs (GNOME's
// "show-banners"), and back to what they were before: a user who had them off keeps them off.
// Without the schema nothing happens.
//
// Failures are written as "error:" lines to standard output and otherwise swallowed.
//
// THREADING CONTRACT: main thread. The settings work runs on `queue`: reads wait for it,
// switching does not; the queue runs switches in the order they were asked for. Work already
// queued still runs after the manager goes.
class NotificationsManager {
public:
    static constexpr const char* kSchema = "org.gnome.desktop.notifications";
    static constexpr const char* kShowBannersKey = "show-banners";

    NotificationsManager(std::shared_ptr<DesktopSettingsProtocol> settings,
                         std::shared_ptr<fnd::DispatchQueue> queue);

    // Whether the banners were already off before the recording (prepareForRecording()).
    bool previousStatus = false;

    // Reads on the queue and waits for it; false when the state cannot be read.
    bool areNotificationsDisabled();
    // Switch on the queue, without waiting.
    void disableNotifications();
    void enableNotifications();

    // At the start of a recording: remembers in previousStatus whether the banners were off
    // and switches them off when they were on. Does nothing while a preparation is in force
    // (until restoreAfterRecording()).
    void prepareForRecording();
    // At its end: switches the banners on again when prepareForRecording() switched them off;
    // nothing otherwise (also when there was no prepareForRecording()).
    void restoreAfterRecording();

private:
    void setShowBanners(bool on);

    std::shared_ptr<DesktopSettingsProtocol> settings_;
    std::shared_ptr<fnd::DispatchQueue> queue_;
    bool prepared_ = false;
};

}  // namespace mw
