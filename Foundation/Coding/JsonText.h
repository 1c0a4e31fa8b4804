#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace fnd {

// Why a JSON value has no text form: JSON has no NaN or infinity (nlohmann would quietly write
// them as null, so a value read back would differ from the one written), and a string must be
// valid UTF-8.
class JsonEncodingError : public std::runtime_error {
public:
    enum class Reason { nonFiniteNumber, invalidUtf8 };

    JsonEncodingError(Reason reason, const std::string& what)
        : std::runtime_error(what), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

enum class JsonFormatting { compact, prettyPrinted };

// The JSON text of `value`, as a strict encoder writes it: compact ({"a":[1,2]}) or pretty
// printed with two-space indents. Throws JsonEncodingError instead of writing a number that is
// not finite or a string that is not UTF-8.
//
// THREADING CONTRACT: stateless; callable from any thread.
std::string encodeJsonText(const nlohmann::json& value,
                           JsonFormatting formatting = JsonFormatting::compact);

}  // namespace fnd
