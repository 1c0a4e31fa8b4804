#pragma once

#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <memory>
#include <optional>
#include <vector>

namespace mw {

// The record target of one screen.
//
// THREADING CONTRACT: main thread only.
class RecordFrameScreenInfo final : public RecordFrameInfoProtocol {
public:
    // The target of `screen` (none: a detached screen and a zero-size frame). The frame is the
    // display's frame with y measured down from the top of the display at the origin when
    // `screen` is the main display (or there is none), else from the main display's bottom;
    // consumers take the display from `screen` and the size from `frame`.
    static std::shared_ptr<RecordFrameScreenInfo> make(const std::optional<Screen>& screen,
                                                       const std::vector<Screen>& screens,
                                                       const std::optional<Screen>& mainScreen);

    std::shared_ptr<RecordFrameInfoProtocol> clone() const override {
        return std::make_shared<RecordFrameScreenInfo>(*this);
    }
};

}  // namespace mw
