#pragma once

#include "Foundation/Geometry/Size.h"

#include <array>
#include <optional>
#include <string_view>

namespace mw {

// The ratios the area's proportions can be locked to, in menu order.
enum class AspectRatioOptions { any, wide, classic, square, tall, vertical };

// Which side of the area a locked ratio keeps while the other follows.
enum class AspectBaseSide { width, height };

// THREADING CONTRACT: constants and pure functions; any thread.
inline constexpr std::array<AspectRatioOptions, 6> kAllAspectRatioOptions = {
    AspectRatioOptions::any,    AspectRatioOptions::wide, AspectRatioOptions::classic,
    AspectRatioOptions::square, AspectRatioOptions::tall, AspectRatioOptions::vertical};

// The localisation key of the option's label.
std::string_view labelKey(AspectRatioOptions option);
// Width : height as a size (16 × 9, ...); nil for `any`.
std::optional<fnd::Size> ratio(AspectRatioOptions option);
AspectBaseSide baseSide(AspectRatioOptions option);

}  // namespace mw
