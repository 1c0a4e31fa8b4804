/*
 * Tracks the live hot keys of each letter in a multimap of raw pointers that each key keeps up to
 * date itself. A registered key is added when it is made and removes its own entry when it is
 * destroyed, through a weak pointer, so a key that outlives the registry does nothing. fire()
 * copies a letter's handlers before running any of them. remove() reports a letter once its last
 * registered key has gone, so the owning center can give the combination back.
 */
#include "Marlowind/HotKeys/HotKeyRegistry.h"

#include "Marlowind/HotKeys/HotKeyLetter.h"

#include <utility>

namespace mw {

class HotKeyRegistry::Key final : public GlobalHotKeyProtocol {
public:
    Key(std::weak_ptr<HotKeyRegistry> registry, char letter, bool registered)
        : registry_(std::move(registry)), letter_(letter), registered_(registered) {}
    // Unregistered keys were never added, so they have nothing to remove.
    ~Key() override {
        if (const auto registry = registry_.lock(); registry && registered_) {
            registry->remove(letter_, this);
        }
    }

    void setKeyDownHandler(std::function<void()> handler) override {
        handler_ = std::move(handler);
    }
    bool isRegistered() const override { return registered_; }
    std::string displayText() const override { return hotKeyDisplayText(letter_); }
    const std::function<void()>& handler() const { return handler_; }

private:
    std::weak_ptr<HotKeyRegistry> registry_;
    char letter_;
    bool registered_;
    std::function<void()> handler_;
};

HotKeyRegistry::HotKeyRegistry(std::function<void(char)> lastKeyGone)
    : lastKeyGone_(std::move(lastKeyGone)) {}

std::shared_ptr<HotKeyRegistry> HotKeyRegistry::make(std::function<void(char)> lastKeyGone) {
    return std::shared_ptr<HotKeyRegistry>(new HotKeyRegistry(std::move(lastKeyGone)));
}

std::unique_ptr<GlobalHotKeyProtocol> HotKeyRegistry::makeKey(char letter, bool registered) {
    auto key = std::make_unique<Key>(weak_from_this(), letter, registered);
    if (registered) {
        // Only registered keys enter the map, so unregistered ones never fire, are never counted
        // and never trigger lastKeyGone.
        keys_.emplace(letter, key.get());
    }
    return key;
}

int HotKeyRegistry::fire(char letter) {
    // Copies, so that a handler may drop its key or replace handlers while they run.
    std::vector<std::function<void()>> handlers;
    auto [first, last] = keys_.equal_range(letter);
    for (auto it = first; it != last; ++it) {
        if (it->second->handler()) {
            handlers.push_back(it->second->handler());
        }
    }
    for (const auto& handler : handlers) {
        handler();
    }
    return static_cast<int>(handlers.size());
}

std::vector<char> HotKeyRegistry::letters() const {
    std::vector<char> result;
    for (const auto& entry : keys_) {
        // The multimap is sorted by letter, so equal letters sit next to each other: keys made as
        // P, L, P are stored as L, P, P and give L, P.
        if (result.empty() || result.back() != entry.first) {
            result.push_back(entry.first);
        }
    }
    return result;
}

void HotKeyRegistry::remove(char letter, const Key* key) {
    auto [first, last] = keys_.equal_range(letter);
    for (auto it = first; it != last; ++it) {
        if (it->second == key) {
            keys_.erase(it);
            // Checked after erasing: with two P keys, destroying the first leaves hasKeys true,
            // and only the second reports P gone.
            if (!hasKeys(letter) && lastKeyGone_) {
                lastKeyGone_(letter);
            }
            // Returns at once, because erase invalidated it and each key has one entry.
            return;
        }
    }
}

}  // namespace mw
