/*
 * Builds the display menu and records a choice. update() sorts the screens by name and publishes
 * one target per screen. select() publishes the chosen entry, then hands it to the closure.
 */
#include "Marlowind/Selection/ScreenOptionsViewModel.h"

#include <algorithm>

namespace mw {

void ScreenOptionsViewModel::update(std::vector<Screen> newScreens,
                                    const std::vector<Screen>& allScreens,
                                    const std::optional<Screen>& mainScreen) {
    // The stable sort keeps screens with equal names in the order they were given.
    std::stable_sort(newScreens.begin(), newScreens.end(), [](const Screen& a, const Screen& b) {
        return a.localizedName < b.localizedName;
    });
    std::vector<std::shared_ptr<RecordFrameScreenInfo>> entries;
    for (const Screen& screen : newScreens) {
        entries.push_back(RecordFrameScreenInfo::make(screen, allScreens, mainScreen));
    }
    screens.send(std::move(entries));
}

void ScreenOptionsViewModel::select(const std::shared_ptr<RecordFrameScreenInfo>& screen) {
    if (!screen) {
        return;
    }
    selectedScreen.send(screen);
    // An empty closure is skipped, but the selection has already been published.
    if (selectionClosure) {
        selectionClosure(screen);
    }
}

}  // namespace mw
