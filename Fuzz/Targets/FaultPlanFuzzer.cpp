// The fault plan file of the reference service.

#include "Fuzz/Targets/FuzzInput.h"
#include "ReferenceService/Core/Faults/FaultPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    try {
        mws::FaultPlan plan = mws::FaultPlan::parse(json);
        // Every endpoint, twice, so the skip and times counters move.
        for (int round = 0; round < 14; ++round) {
            plan.match(mws::FaultRequest{static_cast<mws::FaultEndpoint>(round % 7), round,
                                         std::string("capture.mp4")});
        }
    } catch (const mws::FaultPlanError&) {
    }
    return 0;
}
