#pragma once

#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <memory>

namespace mw {

// The record target of one device.
//
// THREADING CONTRACT: main thread only.
class RecordFrameDeviceInfo final : public RecordFrameInfoProtocol {
public:
    std::shared_ptr<RecordFrameInfoProtocol> clone() const override {
        return std::make_shared<RecordFrameDeviceInfo>(*this);
    }
};

}  // namespace mw
