#pragma once

#include <QColor>

#include <string>

namespace mw::ViewColors {

// The colour assets the views use by name; the desktop's palette gives every other colour.
// The dimming is the one fixed colour besides the recording red.
//
// THREADING CONTRACT: GUI thread only.
inline QColor named(const std::string& asset) {
    if (asset == "overlayScreenBackground") {
        return QColor(0, 0, 0, 140);
    }
    if (asset == "recordingRed") {
        return QColor(0xE0, 0x24, 0x24);
    }
    return QColor(Qt::transparent);
}

}  // namespace mw::ViewColors
