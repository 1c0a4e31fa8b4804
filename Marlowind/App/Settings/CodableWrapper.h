#pragma once

#include "Foundation/Coding/JsonText.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mw {

// Stores any JSON-codable value as JSON text under one settings key.
// - rawValue() is the compact JSON text of the value, or the empty string when the value has no
//   JSON form (a NaN, a string that is not UTF-8);
// - fromRawValue() decodes such a text and answers nothing for text that does not decode into
//   a T, so a damaged stored text reads as the property's default;
// - two wrappers are equal when their raw values are.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
template <class T>
struct CodableWrapper {
    T value;

    explicit CodableWrapper(T v) : value(std::move(v)) {}

    std::string rawValue() const {
        try {
            return fnd::encodeJsonText(nlohmann::json(value));
        } catch (const fnd::JsonEncodingError&) {
            return std::string();
        } catch (const nlohmann::json::exception&) {
            return std::string();
        }
    }

    static std::optional<CodableWrapper> fromRawValue(std::string_view rawValue) {
        const auto parsed = nlohmann::json::parse(rawValue, nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded()) {
            return std::nullopt;
        }
        try {
            return CodableWrapper(parsed.template get<T>());
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
    }

    friend bool operator==(const CodableWrapper& a, const CodableWrapper& b) {
        return a.rawValue() == b.rawValue();
    }
};

}  // namespace mw
