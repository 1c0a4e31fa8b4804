/*
 * Reads and writes the single "show-banners" key through the shared settings on the queue. Reads
 * block on sync; switches are posted with async and capture their own shared_ptr to the settings,
 * so they outlive the manager. prepared_ and previousStatus tie each restore to the preparation
 * before it.
 */
#include "Marlowind/DesktopPreparation/NotificationsManager.h"

#include "Marlowind/DesktopPreparation/CommandOutput.h"

#include <utility>

namespace mw {

NotificationsManager::NotificationsManager(std::shared_ptr<DesktopSettingsProtocol> settings,
                                           std::shared_ptr<fnd::DispatchQueue> queue)
    : settings_(std::move(settings)), queue_(std::move(queue)) {}

bool NotificationsManager::areNotificationsDisabled() {
    return queue_->sync([settings = settings_] {
        try {
            // nullopt (schema or key absent) is not equal to false, so an absent key reads as
            // banners not disabled.
            return settings->boolValue(kSchema, kShowBannersKey) == false;
        } catch (const std::exception& error) {
            printCommandLine("error:", error.what());
            return false;
        }
    });
}

void NotificationsManager::disableNotifications() {
    setShowBanners(false);
}

void NotificationsManager::enableNotifications() {
    setShowBanners(true);
}

void NotificationsManager::setShowBanners(bool on) {
    queue_->async([settings = settings_, on] {
        try {
            settings->setBool(kSchema, kShowBannersKey, on);
        } catch (const std::exception& error) {
            printCommandLine("error:", error.what());
        }
    });
}

void NotificationsManager::prepareForRecording() {
    if (prepared_) {
        return;
    }
    // When the banners were already off nothing is queued, and restoreAfterRecording() then leaves
    // them off.
    previousStatus = areNotificationsDisabled();
    prepared_ = true;
    if (!previousStatus) {
        disableNotifications();
    }
}

void NotificationsManager::restoreAfterRecording() {
    if (prepared_ && !previousStatus) {
        enableNotifications();
    }
    prepared_ = false;
}

}  // namespace mw
