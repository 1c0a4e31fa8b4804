/*
 * Converts UserSizes to and from its JSON object. Each size goes through the fnd::Size conversions
 * from GeometryJson.h, and a missing "sizes" key makes at() throw.
 */
#include "Marlowind/App/Settings/UserSizes.h"

#include "Foundation/Geometry/GeometryJson.h"

namespace mw {

void to_json(nlohmann::json& j, const UserSizes& userSizes) {
    j = nlohmann::json{{"sizes", userSizes.sizes}};
}

void from_json(const nlohmann::json& j, UserSizes& userSizes) {
    userSizes.sizes = j.at("sizes").get<std::vector<fnd::Size>>();
}

}  // namespace mw
