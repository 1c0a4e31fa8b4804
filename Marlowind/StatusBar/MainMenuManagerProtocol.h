#pragma once

namespace mw {

// Keeps the application's main menu down to the application menu.
//
// THREADING CONTRACT: main thread only.
class MainMenuManagerProtocol {
public:
    virtual ~MainMenuManagerProtocol() = default;
    virtual void trimMainMenu() = 0;
    virtual void observeMainMenu() = 0;
};

}  // namespace mw
