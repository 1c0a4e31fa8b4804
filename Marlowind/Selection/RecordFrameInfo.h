#pragma once

#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <memory>

namespace mw {

// The record target of a free area: the area's rectangle in global points on `screen`.
//
// THREADING CONTRACT: main thread only.
class RecordFrameInfo final : public RecordFrameInfoProtocol {
public:
    RecordFrameInfo() = default;
    RecordFrameInfo(const fnd::Rect& area, const Screen& onScreen) {
        frame = area;
        screen = onScreen;
    }

    std::shared_ptr<RecordFrameInfoProtocol> clone() const override {
        return std::make_shared<RecordFrameInfo>(*this);
    }
};

}  // namespace mw
