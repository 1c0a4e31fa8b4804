#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace mw {

// The compact JSON text of a record whose keys keep their declaration order (request bodies,
// the stored user). Throws fnd::JsonEncodingError for a number that is not finite or a string
// that is not UTF-8, as the strict encoder does, instead of writing null or broken text.
//
// THREADING CONTRACT: stateless; callable from any thread.
std::string encodeOrderedJsonText(const nlohmann::ordered_json& value);

}  // namespace mw
