#pragma once

#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <memory>
#include <optional>
#include <vector>

namespace mw {

// The record target of one window: its frame in global points (bottom-left origin), the
// application's name and icon, the display it overlaps most.
//
// THREADING CONTRACT: main thread only.
class RecordFrameWindowInfo final : public RecordFrameInfoProtocol {
public:
    // The icon shown for a window whose application has none.
    static constexpr const char* kMissingIcon = "questionmark.app.fill";

    static std::shared_ptr<RecordFrameWindowInfo> make(
        const std::optional<AccessibilityWindow>& window, const std::vector<Screen>& screens);

    std::shared_ptr<RecordFrameInfoProtocol> clone() const override {
        return std::make_shared<RecordFrameWindowInfo>(*this);
    }
    // Keeps the top edge where it is; the window itself is moved and resized, and the frame
    // becomes what the window reports afterwards.
    void resize(fnd::Size newSize) override;
};

}  // namespace mw
