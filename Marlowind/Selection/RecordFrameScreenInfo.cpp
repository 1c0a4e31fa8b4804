/*
 * Builds the record target of one display, turning its frame into y measured downward.
 */
#include "Marlowind/Selection/RecordFrameScreenInfo.h"

#include "Marlowind/Selection/DisplayFrameManager.h"

namespace mw {

std::shared_ptr<RecordFrameScreenInfo> RecordFrameScreenInfo::make(
    const std::optional<Screen>& screen, const std::vector<Screen>& screens,
    const std::optional<Screen>& mainScreen) {
    auto target = std::make_shared<RecordFrameScreenInfo>();
    if (!screen) {
        return target;
    }
    target->screen = *screen;
    target->name = screen->localizedName;
    const fnd::Rect s = screen->frame;
    // Its top edge is taken from DisplayFrameManager::topLeftRect.
    const double yTop = DisplayFrameManager::topLeftRect(*screen, screens).minY();
    if (!mainScreen || *mainScreen == *screen) {
        target->frame = {s.minX(), yTop, s.width(), s.height()};
    } else {
        // A 900-high display with yTop 0 beside a 1080-high main display gets y = 1080 − 900 − 0 =
        // 180.
        target->frame = {s.minX(), mainScreen->frame.height() - s.height() - yTop, s.width(),
                         s.height()};
    }
    return target;
}

}  // namespace mw
