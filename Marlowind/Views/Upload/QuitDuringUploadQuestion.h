#pragma once

namespace mw {

// Asks whether to quit while a recording is uploading ("Quit" or "Keep Uploading", the
// latter the default and what Escape answers); true quits. The recording's folder stays on
// disk either way: only a finished upload removes it.
//
// THREADING CONTRACT: GUI thread only; runs a nested event loop until answered.
bool askToQuitDuringUpload();

}  // namespace mw
