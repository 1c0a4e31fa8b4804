#pragma once

#include "Foundation/Geometry/Size.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace mw {

// The user's own area sizes, in points, in the order the user added them. JSON form:
// {"sizes":[[w1,h1],[w2,h2]]}.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct UserSizes {
    std::vector<fnd::Size> sizes;

    friend bool operator==(const UserSizes&, const UserSizes&) = default;
};

void to_json(nlohmann::json& j, const UserSizes& userSizes);
// Throws nlohmann::json exceptions when the value is not an object with a "sizes" array of
// [width, height] pairs.
void from_json(const nlohmann::json& j, UserSizes& userSizes);

}  // namespace mw
