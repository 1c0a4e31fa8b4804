#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Marlowind/App/Windowing/Screen.h"
#include "Marlowind/Device/CaptureDevice.h"
#include "Marlowind/Selection/AccessibilityWindow.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace mw {

// What one recording captures: a display, a window, a free area, a device or nothing yet. The
// kinds are the five record classes; consumers tell them apart by their type.
//
// THREADING CONTRACT: values owned and changed on the main thread.
class RecordFrameInfoProtocol {
public:
    virtual ~RecordFrameInfoProtocol() = default;

    virtual std::shared_ptr<RecordFrameInfoProtocol> clone() const = 0;
    // Every kind but the empty target stores the microphone to record.
    virtual void setMicrophoneUid(const std::optional<std::string>& uid) { microphoneUid = uid; }
    // Changes the target's size; only a window target acts on it.
    virtual void resize(fnd::Size) {}

    // Same kind and the same nine fields (the window by its number).
    bool isEqual(const RecordFrameInfoProtocol& other) const;
    // Over the id, the name and the frame's x, width and height.
    std::size_t hashValue() const;

    std::string id;
    // Points, global coordinates (see each builder for the convention).
    fnd::Rect frame = fnd::Rect::zero();
    bool isResizable = false;
    // The picture shown beside the name (the application's icon name for a window).
    std::optional<std::string> icon;
    std::string name;
    // Never absent: a detached screen where the target has no display.
    Screen screen = Screen::detached();
    std::optional<AccessibilityWindow> window;
    std::optional<CaptureDevice> device;
    std::optional<std::string> microphoneUid;

protected:
    RecordFrameInfoProtocol();
    RecordFrameInfoProtocol(const RecordFrameInfoProtocol&) = default;
};

using RecordTarget = std::shared_ptr<RecordFrameInfoProtocol>;

}  // namespace mw
