#pragma once

namespace mw {

// Keyboard state shared by the selection views. Placeholder shape: no operation is used yet.
//
// THREADING CONTRACT: main thread only.
class KeyboardManager {};

}  // namespace mw
