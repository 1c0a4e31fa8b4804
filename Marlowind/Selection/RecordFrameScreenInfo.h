#pragma once

#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <memory>

namespace mw {

// The record target of one screen.
//
// THREADING CONTRACT: main thread only.
class RecordFrameScreenInfo final : public RecordFrameInfoProtocol {
public:
    std::shared_ptr<RecordFrameInfoProtocol> clone() const override {
        return std::make_shared<RecordFrameScreenInfo>(*this);
    }
};

}  // namespace mw
