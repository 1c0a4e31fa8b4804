#pragma once

#include "Foundation/Geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// The window server's stable number of a display; 0 marks a screen object that belongs to no
// display (what code gets where a display is required but none is known).
using ScreenId = std::uint32_t;

// One display as the window system reports it, in global points (origin at the bottom-left
// corner of the primary display, y upwards). `visibleFrame` is `frame` without the panels and
// docks the desktop reserves.
//
// Two screens are the same display when their ids match, whatever their frames say (a copy
// taken before a resolution change still names the same display).
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct Screen {
    ScreenId id = 0;
    fnd::Rect frame;
    fnd::Rect visibleFrame;
    double backingScaleFactor = 1.0;
    std::string localizedName;

    // A fresh screen object that belongs to no display.
    static Screen detached() { return Screen{}; }
    bool isDetached() const { return id == 0; }

    friend bool operator==(const Screen& a, const Screen& b) { return a.id == b.id; }

    // The display that holds the largest part of `frame`; an empty frame belongs to the
    // display under its origin; nullopt when it is on none.
    static std::optional<Screen> holding(const std::vector<Screen>& screens,
                                         const fnd::Rect& frame);
};

}  // namespace mw
