#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Rect.h"

#include <optional>
#include <string>
#include <vector>

namespace rrc {

// Why a pointer position could not be converted.
enum class MouseLocationError { noScreenFound };
// "noScreenFound"
std::string describe(MouseLocationError error);

// One pointer position in every coordinate system the tracker needs. Input: global points with
// the origin at the bottom-left corner of the primary display, y up. The capture area, when
// given, is in global top-left-based points (y down from the top of the tallest screen);
// capture-relative positions are clamped into it, so a pointer outside the captured region is
// reported on its nearest edge.
//
// THREADING CONTRACT: plain value.
struct MouseLocation {
    std::optional<fnd::Point> originalGlobalInPoint;
    // Global, top-left based: what the accessibility interface takes.
    std::optional<fnd::Point> accessibilityGlobalInPoint;
    std::optional<fnd::Point> relativeToScreenBottomBased;
    std::optional<fnd::Point> relativeToScreenTopBased;
    std::optional<fnd::Point> relativeToCaptureTopBased;
    // The frame of the screen under the pointer (global, bottom-left based).
    std::optional<fnd::Rect> screenOfCursor;
    double maxScreenHeight = 0.0;

    struct Result;
    // The first screen whose frame holds the point (top edge in, bottom edge out) is the
    // pointer's screen; noScreenFound when there is none.
    static Result make(fnd::Point point, const std::vector<fnd::Rect>& screens,
                       const std::optional<fnd::Rect>& captureTopBasedArea);
};

struct MouseLocation::Result {
    std::optional<MouseLocation> location;
    MouseLocationError error = MouseLocationError::noScreenFound;

    explicit operator bool() const { return location.has_value(); }
    const MouseLocation& operator*() const { return *location; }
    const MouseLocation* operator->() const { return &*location; }
};

}  // namespace rrc
