#include "RadidudaRozCaptureLib/Content/ShareableContent.h"

namespace rrc {

const ShareableDisplay& ShareableContent::displayShowing(const ShareableWindow& window) const {
    const ShareableDisplay* best = &displays.front();
    double bestArea = 0.0;
    for (const ShareableDisplay& display : displays) {
        const fnd::Rect overlap = display.frame.intersection(window.frame);
        const double area = overlap.isNull() ? 0.0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &display;
        }
    }
    return *best;
}

}  // namespace rrc
