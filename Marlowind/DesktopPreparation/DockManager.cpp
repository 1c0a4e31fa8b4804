#include "Marlowind/DesktopPreparation/DockManager.h"

#include "Marlowind/DesktopPreparation/CommandOutput.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace mw {
namespace {

struct DockKey {
    const char* name;
    bool autohidden;  // the value while the dock hides itself
};

// Written in this order and put back in the reverse order.
constexpr std::array<DockKey, 3> kDockKeys = {{
    {"dock-fixed", false},
    {"autohide", true},
    {"intellihide", false},
}};

}  // namespace

// Lives as long as the last queued task that needs it.
struct DockManager::State {
    explicit State(std::shared_ptr<DesktopSettingsProtocol> s) : settings(std::move(s)) {}

    std::shared_ptr<DesktopSettingsProtocol> settings;
    // The keys as they were before auto-hiding was switched on; queue only.
    std::array<std::optional<bool>, kDockKeys.size()> remembered;
    bool hasRemembered = false;

    bool isAutohidden() {
        for (const DockKey& key : kDockKeys) {
            const std::optional<bool> value = settings->boolValue(DockManager::kSchema, key.name);
            // An older dock without "intellihide" hides itself on "autohide" alone.
            const bool missingIntellihide = !value && std::string_view(key.name) == "intellihide";
            if (!missingIntellihide && value != key.autohidden) {
                return false;
            }
        }
        return true;
    }

    void switchOn() {
        if (!hasRemembered) {
            for (std::size_t i = 0; i < kDockKeys.size(); ++i) {
                remembered[i] = settings->boolValue(DockManager::kSchema, kDockKeys[i].name);
            }
            hasRemembered = true;
        }
        for (const DockKey& key : kDockKeys) {
            write(key.name, key.autohidden);
        }
    }

    void switchOff() {
        if (!hasRemembered) {
            write(kDockKeys[0].name, !kDockKeys[0].autohidden);
            return;
        }
        for (std::size_t i = kDockKeys.size(); i-- > 0;) {
            if (remembered[i]) {
                write(kDockKeys[i].name, *remembered[i]);
            }
        }
        hasRemembered = false;
    }

    // A key that refuses its value is reported; the other keys are still written.
    void write(const char* key, bool value) {
        try {
            settings->setBool(DockManager::kSchema, key, value);
        } catch (const std::exception& error) {
            printCommandLine("error:", error.what());
        }
    }
};

DockManager::DockManager(std::shared_ptr<DesktopSettingsProtocol> settings,
                         std::shared_ptr<fnd::DispatchQueue> queue)
    : state_(std::make_shared<State>(std::move(settings))), queue_(std::move(queue)) {}

bool DockManager::isDockAutohidden() {
    return queue_->sync([state = state_] {
        try {
            return state->isAutohidden();
        } catch (const std::exception& error) {
            printCommandLine("error:", error.what());
            return false;
        }
    });
}

void DockManager::setDockAutohide(bool on) {
    queue_->async([state = state_, on] {
        try {
            on ? state->switchOn() : state->switchOff();
        } catch (const std::exception& error) {
            printCommandLine("error:", error.what());
        }
    });
}

void DockManager::prepareForRecording() {
    if (prepared_) {
        return;
    }
    previousStatus = isDockAutohidden();
    prepared_ = true;
    if (!previousStatus) {
        enableDockAutohide();
    }
}

void DockManager::restoreAfterRecording() {
    if (prepared_ && !previousStatus) {
        disableDockAutohide();
    }
    prepared_ = false;
}

}  // namespace mw
