#pragma once

#include "Marlowind/HotKeys/GlobalHotKeyProtocol.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace mw {

// The bookkeeping every hot-key center shares: the live hot keys of each letter and their
// handlers. A center makes its keys here, fires a letter's handlers when the combination is
// pressed, and learns when the last key of a letter has gone (to give the combination back).
//
// THREADING CONTRACT: main thread only. Keys may outlive the registry (they do nothing then).
class HotKeyRegistry : public std::enable_shared_from_this<HotKeyRegistry> {
public:
    // `lastKeyGone(letter)` runs when the last registered key of `letter` is destroyed.
    static std::shared_ptr<HotKeyRegistry> make(std::function<void(char)> lastKeyGone = {});

    // A key of `letter` (upper case); only a registered one fires and is counted.
    std::unique_ptr<GlobalHotKeyProtocol> makeKey(char letter, bool registered);
    // Runs the handler of every registered key of `letter`; returns how many ran. A handler
    // may replace handlers or destroy keys while it runs.
    int fire(char letter);
    bool hasKeys(char letter) const { return keys_.count(letter) != 0; }
    // Letters with registered keys (each once), in alphabetical order.
    std::vector<char> letters() const;
    // Forgets every key without reporting them gone (the center is going).
    void forgetKeys() { keys_.clear(); }

private:
    class Key;
    explicit HotKeyRegistry(std::function<void(char)> lastKeyGone);
    void remove(char letter, const Key* key);

    std::function<void(char)> lastKeyGone_;
    std::multimap<char, Key*> keys_;
};

}  // namespace mw
