#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Rect.h"
#include "Foundation/Geometry/Size.h"

#include <nlohmann/json.hpp>

// JSON forms of the geometry types, as the platform's coders write them:
//   Point [x, y]    Size [width, height]    Rect [[x, y], [width, height]]
// from_json throws nlohmann::json::type_error (or out_of_range) when the value does not have
// exactly that shape with numbers in it; it never reads a partial value.
//
// THREADING CONTRACT: stateless free functions; callable from any thread.
namespace fnd {

void to_json(nlohmann::json& j, const Point& p);
void from_json(const nlohmann::json& j, Point& p);
void to_json(nlohmann::json& j, const Size& s);
void from_json(const nlohmann::json& j, Size& s);
void to_json(nlohmann::json& j, const Rect& r);
void from_json(const nlohmann::json& j, Rect& r);

}  // namespace fnd
