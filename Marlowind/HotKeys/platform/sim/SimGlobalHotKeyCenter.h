#pragma once

#include "Marlowind/HotKeys/GlobalHotKeyCenterProtocol.h"
#include "Marlowind/HotKeys/HotKeyRegistry.h"

#include <memory>
#include <set>
#include <vector>

namespace mw {

// Global hot keys for model tests: press() stands for the person pressing Control+Super+<letter>
// anywhere on the desktop; holdByAnotherClient() stands for another application that grabbed
// the combination first.
//
// THREADING CONTRACT: main thread only (the test's). press() runs the handlers at once, on the
// calling thread.
class SimGlobalHotKeyCenter final : public GlobalHotKeyCenterProtocol {
public:
    std::unique_ptr<GlobalHotKeyProtocol> registerHotKey(char letter) override;

    // Fires the handler of every registered hot key of that letter. Returns how many fired
    // (registered hot keys without a handler do not count).
    int press(char letter);
    // From now on, registrations of that letter fail as when another client holds the
    // combination; hot keys registered before stay registered.
    void holdByAnotherClient(char letter);
    void releaseFromAnotherClient(char letter);
    // Letters currently registered (each once), in alphabetical order.
    std::vector<char> registeredLetters() const { return registry_->letters(); }

private:
    std::shared_ptr<HotKeyRegistry> registry_ = HotKeyRegistry::make();
    std::set<char> heldByOthers_;
};

}  // namespace mw
