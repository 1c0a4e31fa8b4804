/*
 * Encodes an ordered JSON value as compact text. It first walks the value for floats that are not
 * finite, then maps nlohmann's UTF-8 failure during dump onto the same fnd::JsonEncodingError
 * type.
 */
#include "Marlowind/Service/OrderedJsonText.h"

#include <cmath>

#include "Foundation/Coding/JsonText.h"

namespace mw {
namespace {

void rejectNonFinite(const nlohmann::ordered_json& value) {
    // Rejected before dumping, because dump would write a NaN or an infinity as null. The walk
    // recurses into every array element and object value.
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        throw fnd::JsonEncodingError(fnd::JsonEncodingError::Reason::nonFiniteNumber,
                                     "a number in the JSON value is not finite");
    }
    if (value.is_structured()) {
        for (const auto& element : value) {
            rejectNonFinite(element);
        }
    }
}

}  // namespace

std::string encodeOrderedJsonText(const nlohmann::ordered_json& value) {
    rejectNonFinite(value);
    try {
        return value.dump();
    } catch (const nlohmann::json::type_error& error) {
        throw fnd::JsonEncodingError(fnd::JsonEncodingError::Reason::invalidUtf8, error.what());
    }
}

}  // namespace mw
