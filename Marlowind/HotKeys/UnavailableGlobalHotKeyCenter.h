#pragma once

#include "Marlowind/HotKeys/GlobalHotKeyCenterProtocol.h"
#include "Marlowind/HotKeys/HotKeyLetter.h"

#include <memory>

namespace mw {

// Hot keys on a desktop that offers none (no X display): every key is unregistered and never
// fires, and the application goes on without them.
//
// THREADING CONTRACT: main thread only.
class UnavailableGlobalHotKeyCenter final : public GlobalHotKeyCenterProtocol {
public:
    std::unique_ptr<GlobalHotKeyProtocol> registerHotKey(char letter) override {
        return std::make_unique<Key>(hotKeyLetter(letter));
    }

private:
    class Key final : public GlobalHotKeyProtocol {
    public:
        explicit Key(char letter) : letter_(letter) {}
        void setKeyDownHandler(std::function<void()>) override {}
        bool isRegistered() const override { return false; }
        std::string displayText() const override { return hotKeyDisplayText(letter_); }

    private:
        char letter_;
    };
};

}  // namespace mw
