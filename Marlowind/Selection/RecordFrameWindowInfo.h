#pragma once

#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <memory>

namespace mw {

// The record target of one window.
//
// THREADING CONTRACT: main thread only.
class RecordFrameWindowInfo final : public RecordFrameInfoProtocol {
public:
    std::shared_ptr<RecordFrameInfoProtocol> clone() const override {
        return std::make_shared<RecordFrameWindowInfo>(*this);
    }
};

}  // namespace mw
