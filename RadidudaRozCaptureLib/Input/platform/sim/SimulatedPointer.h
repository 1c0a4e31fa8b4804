#pragma once

#include "RadidudaRozCaptureLib/Input/CurrentCursorProtocol.h"
#include "RadidudaRozCaptureLib/Input/DesktopPointerProtocol.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rrc {

// A scripted desktop for tests: the screens, the pointer position, the cursor shape shown and
// a cursor theme (shapes by name).
//
// THREADING CONTRACT: used on the test's thread.
class SimulatedPointer final : public DesktopPointerProtocol,
                               public CurrentCursorProtocol,
                               public StandardCursorSourceProtocol {
public:
    explicit SimulatedPointer(std::vector<fnd::Rect> screens) : screens_(std::move(screens)) {}

    void moveTo(fnd::Point globalBottomLeft) { location_ = globalBottomLeft; }
    void showCursor(std::optional<CursorImage> cursor) { cursor_ = std::move(cursor); }
    void addThemeCursor(const std::string& name, CursorImage image) {
        theme_[name] = std::move(image);
    }
    // A small distinct picture for tests: `seed` picks the pixels.
    static CursorImage pattern(int seed, int size = 8, fnd::Point hotSpot = {1, 1});

    std::vector<fnd::Rect> screenFrames() const override { return screens_; }
    fnd::Point mouseLocation() const override { return location_; }
    std::optional<CursorImage> currentSystemCursor() override { return cursor_; }
    std::optional<CursorImage> loadCursor(const std::vector<std::string>& names) override;

private:
    std::vector<fnd::Rect> screens_;
    fnd::Point location_;
    std::optional<CursorImage> cursor_;
    std::map<std::string, CursorImage> theme_;
};

}  // namespace rrc
