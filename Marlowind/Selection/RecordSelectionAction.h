/*
 * Describes one toolbar action as a kind plus an optional screen or window. Each factory fills
 * only the payload that matches its kind. description gives the name the model logs for every
 * handled action.
 */
#pragma once

#include "Marlowind/App/Windowing/Screen.h"
#include "Marlowind/Selection/AccessibilityWindow.h"

#include <optional>
#include <string>

namespace mw {

// What the toolbar does, as one vocabulary that is logged for every handled action.
//
// THREADING CONTRACT: plain value.
struct RecordSelectionAction {
    enum class Kind { display, window, close, area, device, audio, settings };
    // A default-constructed action is a close.
    Kind kind = Kind::close;
    std::optional<Screen> screen;
    std::optional<AccessibilityWindow> window;

    static RecordSelectionAction display(std::optional<Screen> screen) {
        return {Kind::display, std::move(screen), std::nullopt};
    }
    static RecordSelectionAction forWindow(std::optional<AccessibilityWindow> window) {
        return {Kind::window, std::nullopt, std::move(window)};
    }
    // Carries no payload; the model uses it for the area and device kinds.
    static RecordSelectionAction of(Kind kind) { return {kind, std::nullopt, std::nullopt}; }

    std::string description() const {
        switch (kind) {
            case Kind::display:
                return "display";
            case Kind::window:
                return "window";
            case Kind::close:
                return "close";
            case Kind::area:
                return "area";
            case Kind::device:
                return "device";
            case Kind::audio:
                return "audio";
            case Kind::settings:
                return "settings";
        }
        // Reached only when kind holds a value outside the enumerators, since every enumerator
        // returns above.
        return "unknown";
    }
};

}  // namespace mw
