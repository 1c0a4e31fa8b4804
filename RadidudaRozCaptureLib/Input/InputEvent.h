#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Time/MediaTime.h"
#include "RadidudaRozCaptureLib/Input/KeyCombination.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rrc {

// The kinds of global input event, numbered as the platform's event types so that the
// input-event log's code table reads the same everywhere. Mouse "dragged" is a motion while a
// button is held.
//
// THREADING CONTRACT: plain values.
enum class InputEventType : int {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
};

// A set of event types (bit n stands for type number n).
using InputEventMask = std::uint64_t;

constexpr InputEventMask maskOf(InputEventType type) {
    return InputEventMask{1} << static_cast<int>(type);
}

// One event seen by a global input monitor. `timestamp` is the host time the event happened
// (monotonic clock). Key events carry the hardware key code (the X key code on X11) and the
// characters the key produced under the current layout; the characters are absent when the
// platform could not tell them.
//
// THREADING CONTRACT: plain value.
struct InputEvent {
    InputEventType type = InputEventType::mouseMoved;
    fnd::MediaTime timestamp;
    std::uint16_t keyCode = 0;
    std::optional<std::string> characters;
    // The pointer in global points, read together with `timestamp` where the monitor can;
    // absent when the handler is to ask for the current position itself.
    std::optional<fnd::Point> location;
    // The modifiers held at a key press (KeyModifier bits); 0 for other events.
    KeyModifiers modifiers = 0;
};

}  // namespace rrc
