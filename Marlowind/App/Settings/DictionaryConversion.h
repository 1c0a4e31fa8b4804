#pragma once

#include "Marlowind/App/Settings/JSONEncoderError.h"

#include <nlohmann/json.hpp>

namespace mw {

// A request record as a parameter dictionary: key -> JSON value, one entry per encoded field.
using JsonDictionary = nlohmann::json::object_t;

// Turns an encoded record into its parameter dictionary, the way the request plumbing sends
// records: the value is written as pretty-printed JSON text and parsed back.
// Throws fnd::JsonEncodingError (non-finite number) from encoding, JSONEncoderError::dataError
// when the text is not UTF-8, the parser's own nlohmann::json::parse_error, and
// JSONEncoderError::dictionaryError when the result is not an object or is empty.
//
// THREADING CONTRACT: stateless; callable from any thread.
JsonDictionary dictionaryFromEncoded(const nlohmann::json& encoded);

// Encodes `value` through its to_json and converts it as above.
template <class T>
JsonDictionary dictionary(const T& value) {
    return dictionaryFromEncoded(nlohmann::json(value));
}

}  // namespace mw
