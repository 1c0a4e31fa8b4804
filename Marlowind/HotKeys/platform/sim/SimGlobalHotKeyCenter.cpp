/*
 * Simulates the desktop's hot-key service on its own registry: every letter is put in upper case
 * first, and a press fires the registry directly on the caller's thread.
 */
#include "Marlowind/HotKeys/platform/sim/SimGlobalHotKeyCenter.h"

#include "Marlowind/HotKeys/HotKeyLetter.h"

namespace mw {

std::unique_ptr<GlobalHotKeyProtocol> SimGlobalHotKeyCenter::registerHotKey(char letter) {
    const char upper = hotKeyLetter(letter);
    return registry_->makeKey(upper, heldByOthers_.count(upper) == 0);
}

int SimGlobalHotKeyCenter::press(char letter) {
    return registry_->fire(hotKeyLetter(letter));
}

void SimGlobalHotKeyCenter::holdByAnotherClient(char letter) {
    heldByOthers_.insert(hotKeyLetter(letter));
}

void SimGlobalHotKeyCenter::releaseFromAnotherClient(char letter) {
    heldByOthers_.erase(hotKeyLetter(letter));
}

}  // namespace mw
