#include "RadidudaRozCaptureLib/CursorTracker/InputEventCode.h"

namespace rrc {

std::optional<InputEventCode> inputEventCode(InputEventType type) {
    using K = InputEventRecordKind;
    switch (type) {
        case InputEventType::mouseMoved:
            return InputEventCode{10, K::mousePathOnly, false};
        case InputEventType::leftMouseDown:
            return InputEventCode{11, K::mouseAction, true};
        case InputEventType::leftMouseUp:
            return InputEventCode{12, K::mouseAction, false};
        case InputEventType::leftMouseDragged:
            return InputEventCode{13, K::mouseAction, false};
        case InputEventType::rightMouseDown:
            return InputEventCode{14, K::mouseAction, true};
        case InputEventType::rightMouseUp:
            return InputEventCode{15, K::mouseAction, false};
        case InputEventType::rightMouseDragged:
            return InputEventCode{16, K::mouseAction, false};
        case InputEventType::otherMouseDown:
            return InputEventCode{17, K::mouseAction, true};
        case InputEventType::otherMouseUp:
            return InputEventCode{18, K::mouseAction, false};
        case InputEventType::otherMouseDragged:
            return InputEventCode{19, K::mouseAction, false};
        case InputEventType::keyDown:
            return InputEventCode{20, K::keyAction, false};
        case InputEventType::keyUp:
            return InputEventCode{21, K::keyAction, false};
    }
    return std::nullopt;
}

InputEventMask monitoredEvents() {
    using T = InputEventType;
    InputEventMask mask = 0;
    for (T type : {T::mouseMoved, T::leftMouseDown, T::leftMouseUp, T::leftMouseDragged,
                   T::rightMouseDown, T::rightMouseUp, T::rightMouseDragged, T::otherMouseDown,
                   T::otherMouseUp, T::otherMouseDragged, T::keyDown}) {
        mask |= maskOf(type);
    }
    return mask;
}

}  // namespace rrc
