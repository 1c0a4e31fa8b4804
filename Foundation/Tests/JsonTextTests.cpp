/*
 * Checks that encodeJsonText writes compact text by default and two-space-indented text on
 * request. It also checks that non-finite numbers, and text the encoder rejects, raise
 * JsonEncodingError with a matching reason, whether the bad value is nested deep, at the top level
 * or used as an object key.
 */
#include "Foundation/Coding/JsonText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(JsonText, CompactAndPrettyForms) {
    const nlohmann::json value{{"a", {1, 2}}};
    EXPECT_EQ(fnd::encodeJsonText(value), R"({"a":[1,2]})");
    EXPECT_EQ(fnd::encodeJsonText(value, fnd::JsonFormatting::prettyPrinted),
              "{\n  \"a\": [\n    1,\n    2\n  ]\n}");
}

TEST(JsonText, RefusesWhatJsonCannotHold) {
    const struct {
        nlohmann::json value;
        fnd::JsonEncodingError::Reason reason;
    } cases[] = {
        {nlohmann::json{{"deep", {{"x", {1.0, INFINITY}}}}},
         fnd::JsonEncodingError::Reason::nonFiniteNumber},
        {nlohmann::json(-INFINITY), fnd::JsonEncodingError::Reason::nonFiniteNumber},
        {nlohmann::json("\xff"), fnd::JsonEncodingError::Reason::invalidUtf8},
        {nlohmann::json{{"\xff", 1}}, fnd::JsonEncodingError::Reason::invalidUtf8},
    };
    for (const auto& c : cases) {
        try {
            fnd::encodeJsonText(c.value);
            // Reached only when encoding returned normally; a thrown error skips this line and its
            // reason is compared instead.
            ADD_FAILURE() << "encoded a value without JSON form";
        } catch (const fnd::JsonEncodingError& error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
    }
}

}  // namespace
