#include "Marlowind/HotKeys/platform/sim/SimGlobalHotKeyCenter.h"

#include "Marlowind/HotKeys/HotKeyLetter.h"

#include <utility>

namespace mw {

class SimGlobalHotKeyCenter::Key final : public GlobalHotKeyProtocol {
public:
    Key(std::weak_ptr<Registry> registry, char letter, bool registered)
        : registry_(std::move(registry)), letter_(letter), registered_(registered) {}
    ~Key() override {
        const std::shared_ptr<Registry> registry = registry_.lock();
        if (!registry) {
            return;
        }
        auto [first, last] = registry->keys.equal_range(letter_);
        for (auto it = first; it != last; ++it) {
            if (it->second == this) {
                registry->keys.erase(it);
                break;
            }
        }
    }

    void setKeyDownHandler(std::function<void()> handler) override {
        handler_ = std::move(handler);
    }
    bool isRegistered() const override { return registered_; }
    std::string displayText() const override { return hotKeyDisplayText(letter_); }

    // A copy, so that a handler may replace itself or drop the key while it runs.
    std::function<void()> handler() const { return handler_; }

private:
    std::weak_ptr<Registry> registry_;
    char letter_;
    bool registered_;
    std::function<void()> handler_;
};

SimGlobalHotKeyCenter::SimGlobalHotKeyCenter() : registry_(std::make_shared<Registry>()) {}

SimGlobalHotKeyCenter::~SimGlobalHotKeyCenter() = default;

std::unique_ptr<GlobalHotKeyProtocol> SimGlobalHotKeyCenter::registerHotKey(char letter) {
    const char upper = hotKeyLetter(letter);
    const bool registered = registry_->heldByOthers.count(upper) == 0;
    auto key = std::make_unique<Key>(registry_, upper, registered);
    if (registered) {
        registry_->keys.emplace(upper, key.get());
    }
    return key;
}

int SimGlobalHotKeyCenter::press(char letter) {
    const char upper = hotKeyLetter(letter);
    std::vector<std::function<void()>> handlers;
    auto [first, last] = registry_->keys.equal_range(upper);
    for (auto it = first; it != last; ++it) {
        if (auto handler = it->second->handler()) {
            handlers.push_back(std::move(handler));
        }
    }
    for (const auto& handler : handlers) {
        handler();
    }
    return static_cast<int>(handlers.size());
}

void SimGlobalHotKeyCenter::holdByAnotherClient(char letter) {
    registry_->heldByOthers.insert(hotKeyLetter(letter));
}

void SimGlobalHotKeyCenter::releaseFromAnotherClient(char letter) {
    registry_->heldByOthers.erase(hotKeyLetter(letter));
}

std::vector<char> SimGlobalHotKeyCenter::registeredLetters() const {
    std::vector<char> letters;
    for (const auto& [letter, key] : registry_->keys) {
        if (letters.empty() || letters.back() != letter) {
            letters.push_back(letter);
        }
    }
    return letters;
}

}  // namespace mw
