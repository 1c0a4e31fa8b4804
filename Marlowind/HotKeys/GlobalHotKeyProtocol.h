#pragma once

#include <functional>
#include <string>

namespace mw {

// One global key combination Control+Super+<letter>, registered with the desktop for the
// object's life: it fires whichever application has the focus.
//
// THREADING CONTRACT: main thread only; the handler runs on the main loop.
class GlobalHotKeyProtocol {
public:
    virtual ~GlobalHotKeyProtocol() = default;

    // Replaces the key-down handler (empty: the key does nothing).
    virtual void setKeyDownHandler(std::function<void()> handler) = 0;
    // False when another client held the combination when it was registered: the key never
    // fires then.
    virtual bool isRegistered() const = 0;
    // The hint text of the combination, e.g. "Ctrl+Super+P".
    virtual std::string displayText() const = 0;
};

}  // namespace mw
