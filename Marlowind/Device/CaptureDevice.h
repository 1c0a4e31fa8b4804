#pragma once

#include <string>

namespace mw {

// An attached device that can be opened as a video capture source (an iPhone or iPad screen).
//
// THREADING CONTRACT: plain value.
struct CaptureDevice {
    std::string uniqueID;
    std::string localizedName;
    // True when the device carries muxed audio and video (how tethered iOS screens appear).
    bool hasMuxedMedia = true;

    friend bool operator==(const CaptureDevice& a, const CaptureDevice& b) {
        return a.uniqueID == b.uniqueID;
    }
};

}  // namespace mw
