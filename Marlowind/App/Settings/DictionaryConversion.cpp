/*
 * Converts encoded JSON into a parameter dictionary by a pretty-printed text round-trip, mapping
 * failures onto JSONEncoderError codes.
 */
#include "Marlowind/App/Settings/DictionaryConversion.h"

#include "Foundation/Coding/JsonText.h"

#include <string>

namespace mw {

JsonDictionary dictionaryFromEncoded(const nlohmann::json& encoded) {
    std::string text;
    try {
        text = fnd::encodeJsonText(encoded, fnd::JsonFormatting::prettyPrinted);
    } catch (const fnd::JsonEncodingError& error) {
        // Only invalid UTF-8 becomes dataError; any other encoding error is rethrown unchanged.
        if (error.reason() == fnd::JsonEncodingError::Reason::invalidUtf8) {
            throw JSONEncoderError(JSONEncoderError::Code::dataError);
        }
        throw;
    }
    auto parsed = nlohmann::json::parse(text);
    if (!parsed.is_object() || parsed.empty()) {
        throw JSONEncoderError(JSONEncoderError::Code::dictionaryError);
    }
    return parsed.get<JsonDictionary>();
}

}  // namespace mw
