#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Marlowind/HotKeys/GlobalHotKeyCenterProtocol.h"

#include <memory>
#include <string>
#include <thread>

namespace mw {

// Global hot keys on X11: a passive key grab (XGrabKey) of Control+Super+<letter> on the root
// window, on a connection of its own, once for every combination of the lock modifiers (Caps
// Lock and whichever modifier carries Num Lock), so the key fires whatever the lock state. The
// keys are found in the server's keyboard mapping (the core keycodes that carry the letter),
// Super and Num Lock in its modifier mapping; a changed mapping grabs the keys anew. A
// combination another client grabbed first (BadAccess) leaves that hot key unregistered,
// logged once per letter. Held keys repeat without firing again.
//
// THREADING CONTRACT: create, use and destroy on the main loop; key-down handlers run there.
// The connection is read on a thread of its own. Hot keys may outlive the center (they do
// nothing then).
class X11GlobalHotKeyCenter final : public GlobalHotKeyCenterProtocol {
public:
    // `displayName` "" = $DISPLAY. Throws X11Error when the display cannot be opened.
    X11GlobalHotKeyCenter(const std::string& displayName, fnd::MainLoop& mainLoop,
                          std::shared_ptr<fnd::LogProtocol> log);
    ~X11GlobalHotKeyCenter() override;
    X11GlobalHotKeyCenter(const X11GlobalHotKeyCenter&) = delete;
    X11GlobalHotKeyCenter& operator=(const X11GlobalHotKeyCenter&) = delete;

    std::unique_ptr<GlobalHotKeyProtocol> registerHotKey(char letter) override;

private:
    struct State;
    void readEvents();

    std::shared_ptr<State> state_;
    std::thread reader_;
};

}  // namespace mw
