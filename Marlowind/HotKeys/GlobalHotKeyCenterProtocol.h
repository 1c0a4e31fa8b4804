#pragma once

#include "Marlowind/HotKeys/GlobalHotKeyProtocol.h"

#include <memory>

namespace mw {

// Registers global hot keys Control+Super+<letter>.
//
// THREADING CONTRACT: main thread only. The center outlives every hot key it registered.
class GlobalHotKeyCenterProtocol {
public:
    virtual ~GlobalHotKeyCenterProtocol() = default;

    // `letter`: an ASCII letter, either case ('P' and 'p' are the same key). Throws
    // std::invalid_argument for anything else. The combination stays registered until the
    // returned hot key goes; a combination another client holds gives a hot key that is not
    // registered (and the application goes on without it).
    virtual std::unique_ptr<GlobalHotKeyProtocol> registerHotKey(char letter) = 0;
};

}  // namespace mw
