/*
 * Encodes a JSON value as text, first scanning it for numbers that are not finite and then turning
 * the library's UTF-8 type error into a JsonEncodingError, so callers see one error type that
 * carries a reason.
 */
#include "Foundation/Coding/JsonText.h"

#include <cmath>

namespace fnd {
namespace {

// Recurses into arrays and objects; only float-typed numbers can be NaN or infinite, so integers
// are never tested.
bool holdsNonFiniteNumber(const nlohmann::json& value) {
    if (value.is_number_float()) {
        return !std::isfinite(value.get<double>());
    }
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (holdsNonFiniteNumber(element)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string encodeJsonText(const nlohmann::json& value, JsonFormatting formatting) {
    if (holdsNonFiniteNumber(value)) {
        throw JsonEncodingError(JsonEncodingError::Reason::nonFiniteNumber,
                                "a number is not finite and has no JSON form");
    }
    const int indent = formatting == JsonFormatting::prettyPrinted ? 2 : -1;
    try {
        return value.dump(indent);
    } catch (const nlohmann::json::type_error& error) {
        // dump() throws type_error 316 for a string that is not UTF-8.
        throw JsonEncodingError(JsonEncodingError::Reason::invalidUtf8, error.what());
    }
}

}  // namespace fnd
