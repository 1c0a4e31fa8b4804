/*
 * Picks the display holding a frame by the largest overlap area, and falls back to a point test
 * for empty frames.
 */
#include "Marlowind/App/Windowing/Screen.h"

namespace mw {

std::optional<Screen> Screen::holding(const std::vector<Screen>& screens, const fnd::Rect& frame) {
    const Screen* best = nullptr;
    double bestArea = 0.0;
    for (const Screen& screen : screens) {
        const fnd::Rect overlap = screen.frame.intersection(frame);
        if (overlap.isNull()) {
            continue;
        }
        const double area = overlap.width() * overlap.height();
        // The comparison is strict, so on equal areas the screen listed earlier wins.
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (best != nullptr) {
        return *best;
    }
    // An empty frame overlaps nothing by area, so its origin decides.
    if (frame.isEmpty()) {
        for (const Screen& screen : screens) {
            if (screen.frame.contains(frame.origin)) {
                return screen;
            }
        }
    }
    return std::nullopt;
}

}  // namespace mw
