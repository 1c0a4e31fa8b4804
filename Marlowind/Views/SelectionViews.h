#pragma once

#include "Marlowind/App/Windowing/platform/qt/QtViewRegistry.h"

namespace mw {

// Registers the views of source selection: the toolbar, the frame-info overlay over the
// hovered target and the per-display dimming.
//
// THREADING CONTRACT: GUI thread only.
void registerSelectionViews(QtViewRegistry& registry);

}  // namespace mw
