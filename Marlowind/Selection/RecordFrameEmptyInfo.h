#pragma once

#include "Marlowind/Selection/RecordFrameInfoProtocol.h"

#include <memory>

namespace mw {

// No target yet: zero frame, detached screen; it keeps no microphone.
//
// THREADING CONTRACT: main thread only.
class RecordFrameEmptyInfo final : public RecordFrameInfoProtocol {
public:
    std::shared_ptr<RecordFrameInfoProtocol> clone() const override {
        return std::make_shared<RecordFrameEmptyInfo>(*this);
    }
    void setMicrophoneUid(const std::optional<std::string>&) override {}
};

}  // namespace mw
