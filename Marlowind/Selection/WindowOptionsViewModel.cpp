/*
 * Keeps the window menu's list of applications and turns a chosen window into one call of the
 * selection closure. update compares the incoming applications with the current entries one by one
 * and republishes only when they differ, giving every entry a fresh id. The constructor subscribes
 * to selectedWindow, so each window number sent there goes through windowSelectionChanged, which
 * resets the subject to kNoSelection before calling the closure.
 */
#include "Marlowind/Selection/WindowOptionsViewModel.h"

#include <atomic>

namespace mw {
namespace {

// The counter is shared by every model in the process and never goes back, so ids such as "app-1",
// "app-2" are never reused.
std::string nextEntryId() {
    static std::atomic<unsigned long long> counter{0};
    return "app-" + std::to_string(++counter);
}

}  // namespace

WindowOptionsViewModel::WindowOptionsViewModel(SelectionClosure closure)
    : selectionClosure(std::move(closure)) {
    // The subscription is held in a member so it lasts as long as the model that the lambda's
    // `this` points to.
    selectionObserver_ = selectedWindow.sink(
        [this](const std::uint32_t& windowNumber) { windowSelectionChanged(windowNumber); });
}

void WindowOptionsViewModel::update(const std::vector<AccessibilityApplication>& newApps) {
    const std::vector<AppSelectionInfo> current = apps.value();
    bool same = current.size() == newApps.size();
    // The loop stops at the first application that differs; a different length fails before any
    // element is compared.
    for (std::size_t index = 0; same && index < newApps.size(); ++index) {
        same = current[index].app == newApps[index];
    }
    if (same) {
        return;
    }
    std::vector<AppSelectionInfo> entries;
    for (const AccessibilityApplication& app : newApps) {
        entries.push_back({nextEntryId(), app});
    }
    apps.send(std::move(entries));
}

void WindowOptionsViewModel::windowSelectionChanged(std::uint32_t windowNumber) {
    if (windowNumber == kNoSelection) {
        return;
    }
    // Any kNoSelection reaching this method, including this reset, returns at the check above, so
    // the reset never calls the closure.
    selectedWindow.send(kNoSelection);
    if (selectionClosure) {
        selectionClosure(windowNumber);
    }
}

}  // namespace mw
