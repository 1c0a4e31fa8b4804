/*
 * Writes Point, Size and Rect as JSON arrays and reads them back through readPair. readPair checks
 * the whole shape before returning, so a failed read leaves the target untouched.
 */
#include "Foundation/Geometry/GeometryJson.h"

#include <string>
#include <utility>

namespace fnd {

namespace {

using nlohmann::json;

// The two numbers of a [a, b] pair; anything else is rejected before a value is written.
std::pair<double, double> readPair(const json& j, const char* what) {
    // is_number accepts integers as well as floats, and get<double> converts them.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
        throw json::type_error::create(
            302, std::string(what) + " must be an array of two numbers, got " + j.dump(), &j);
    }
    return {j[0].get<double>(), j[1].get<double>()};
}

}  // namespace

void to_json(nlohmann::json& j, const Point& p) {
    j = nlohmann::json::array({p.x, p.y});
}

void from_json(const nlohmann::json& j, Point& p) {
    const auto [x, y] = readPair(j, "point");
    p = Point{x, y};
}

void to_json(nlohmann::json& j, const Size& s) {
    j = nlohmann::json::array({s.width, s.height});
}

void from_json(const nlohmann::json& j, Size& s) {
    const auto [width, height] = readPair(j, "size");
    s = Size{width, height};
}

void to_json(nlohmann::json& j, const Rect& r) {
    // The origin and size are converted through the Point and Size to_json overloads, which gives
    // nested arrays.
    j = nlohmann::json::array({r.origin, r.size});
}

void from_json(const nlohmann::json& j, Rect& r) {
    if (!j.is_array() || j.size() != 2) {
        throw nlohmann::json::type_error::create(
            302, "rect must be an array of [x, y] and [width, height], got " + j.dump(), &j);
    }
    // Both halves are checked before r is assigned, so a bad size leaves r as it was.
    const auto [x, y] = readPair(j[0], "rect origin");
    const auto [width, height] = readPair(j[1], "rect size");
    r = Rect(x, y, width, height);
}

}  // namespace fnd
