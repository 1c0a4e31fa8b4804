#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReferenceService/Core/Faults/FaultRule.h"

namespace mws {

// A fault plan that cannot be used, with the reason.
class FaultPlanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scripted faults of a test run, from JSON {"faults": [rule, ...]}. Rules are tried in
// order; a rule that matches a request first counts it against its `skip`, and fires once the
// skipped requests are through and while it has firings left. The first rule that fires wins;
// later rules do not see the request.
//
// THREADING CONTRACT: match() may be called from any thread; the counters are guarded.
class FaultPlan {
public:
    FaultPlan() = default;
    explicit FaultPlan(std::vector<FaultRule> rules);
    FaultPlan(FaultPlan&& other) noexcept;
    FaultPlan& operator=(FaultPlan&& other) noexcept;

    // Throws FaultPlanError naming the offending rule and key.
    static FaultPlan parse(const nlohmann::json& plan);

    std::optional<FaultRule> match(const FaultRequest& request);
    const std::vector<FaultRule>& rules() const { return rules_; }

    static std::optional<FaultEndpoint> endpointNamed(const std::string& name);

private:
    struct Counters {
        int seen = 0;
        int fired = 0;
    };

    std::mutex mutex_;
    std::vector<FaultRule> rules_;
    std::vector<Counters> counters_;
};

}  // namespace mws
