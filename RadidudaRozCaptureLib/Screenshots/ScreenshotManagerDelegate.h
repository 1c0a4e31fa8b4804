#pragma once

#include "RadidudaRozCaptureLib/Manifest/FileInfo.h"

namespace rrc {

// Receives the manifest entry of every preview the screenshot manager saved (the cursor
// tracker, which keeps them for the manifest).
//
// THREADING CONTRACT: called on the main loop.
class ScreenshotManagerDelegate {
public:
    virtual ~ScreenshotManagerDelegate() = default;
    virtual void screenshotManagerDidSave(const FileInfo& info) = 0;
};

}  // namespace rrc
