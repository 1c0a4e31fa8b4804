#pragma once

#include "Marlowind/App/Windowing/platform/qt/QtViewRegistry.h"

namespace mw {

// Registers the Qt view of every window content: the built ones with their models, the others
// as empty panels of their window's size until their views exist.
//
// THREADING CONTRACT: GUI thread only.
void registerViews(QtViewRegistry& registry);

}  // namespace mw
