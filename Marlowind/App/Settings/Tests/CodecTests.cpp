/*
 * Unit tests for the JSON codec helpers. CodableWrapper turns a value into its JSON text and back,
 * answering nothing or an empty text when either direction fails. The dictionary conversion turns
 * an encodable value into a JSON object with one entry per field, and throws JSONEncoderError with
 * a code that says why no dictionary came out. Record and EmptyRecord give the conversion one
 * value with fields and one without.
 */
#include "Foundation/Coding/JsonText.h"
#include "Marlowind/App/Settings/CodableWrapper.h"
#include "Marlowind/App/Settings/DictionaryConversion.h"
#include "Marlowind/App/Settings/UserSizes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using mw::CodableWrapper;
using mw::JSONEncoderError;
using mw::UserSizes;

TEST(CodableWrapper, RawValueIsTheValuesJsonText) {
    // The second height, 600.5, keeps its fraction, and every number is written with a decimal
    // point, so 640 appears as 640.0.
    const CodableWrapper<UserSizes> wrapper(UserSizes{{{640, 480}, {800, 600.5}}});
    EXPECT_EQ(wrapper.rawValue(), R"({"sizes":[[640.0,480.0],[800.0,600.5]]})");
    const auto back = CodableWrapper<UserSizes>::fromRawValue(wrapper.rawValue());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->value, wrapper.value);
}

TEST(CodableWrapper, ReadsIntegersWrittenByOtherEncoders) {
    // Plain integers decode too, so text whose numbers have no decimal point still reads back.
    const auto wrapper = CodableWrapper<UserSizes>::fromRawValue(R"({"sizes":[[1,2]]})");
    ASSERT_TRUE(wrapper.has_value());
    EXPECT_EQ(wrapper->value, (UserSizes{{{1, 2}}}));
}

TEST(CodableWrapper, UndecodableTextCreatesNothing) {
    // Each text fails in its own way: empty or cut-off input, a top-level array, sizes given as an
    // object, a string where a number belongs, a three-number size, and a raw byte string.
    for (const char* text : {"", "{", "[]", R"({"sizes":{}})", R"({"sizes":[[1,"2"]]})",
                             R"({"sizes":[[1,2,3]]})", "\xff\xfe"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CodableWrapper<UserSizes>::fromRawValue(text).has_value());
    }
}

TEST(CodableWrapper, ValueWithoutJsonFormHasAnEmptyRawValue) {
    // NaN has no JSON form, and by this expectation neither does the second string, so both
    // wrappers report the empty text instead of throwing.
    EXPECT_EQ(CodableWrapper<UserSizes>(UserSizes{{{std::nan(""), 1}}}).rawValue(), "");
    EXPECT_EQ(CodableWrapper<std::string>(std::string("\xc3\x28")).rawValue(), "");
}

TEST(CodableWrapper, EqualityFollowsTheRawValue) {
    using W = CodableWrapper<UserSizes>;
    EXPECT_EQ(W(UserSizes{{{1, 2}}}), W(UserSizes{{{1, 2}}}));
    EXPECT_FALSE(W(UserSizes{{{1, 2}}}) == W(UserSizes{{{2, 1}}}));
    // Two values without a JSON form both have the empty raw value.
    EXPECT_EQ(W(UserSizes{{{std::nan(""), 2}}}), W(UserSizes{{{1, std::nan("")}}}));
}

struct Record {
    std::string title;
    int count = 0;
};
void to_json(nlohmann::json& j, const Record& r) {
    j = nlohmann::json{{"title", r.title}, {"count", r.count}};
}

struct EmptyRecord {};
void to_json(nlohmann::json& j, const EmptyRecord&) {
    j = nlohmann::json::object();
}

TEST(DictionaryConversion, OneEntryPerEncodedField) {
    const auto dictionary = mw::dictionary(Record{"Demo", 3});
    EXPECT_EQ(dictionary.size(), 2u);
    EXPECT_EQ(dictionary.at("title"), "Demo");
    EXPECT_EQ(dictionary.at("count"), 3);
}

// Runs the conversion and answers the code of the JSONEncoderError it throws. When nothing is
// thrown, the test is marked failed and dataError is returned only so the caller has something to
// compare.
JSONEncoderError::Code conversionError(const nlohmann::json& encoded) {
    try {
        mw::dictionaryFromEncoded(encoded);
    } catch (const JSONEncoderError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no JSONEncoderError for " << encoded.dump();
    return JSONEncoderError::Code::dataError;
}

TEST(DictionaryConversion, ReportsWhyThereIsNoDictionary) {
    // EmptyRecord encodes to an empty object, which the conversion refuses.
    EXPECT_THROW(mw::dictionary(EmptyRecord{}), JSONEncoderError);
    EXPECT_EQ(conversionError(nlohmann::json::object()), JSONEncoderError::Code::dictionaryError);
    EXPECT_EQ(conversionError(nlohmann::json::array({1, 2})),
              JSONEncoderError::Code::dictionaryError);
    EXPECT_EQ(conversionError("text"), JSONEncoderError::Code::dictionaryError);
    // An object whose one string has no JSON text form gives dataError rather than
    // dictionaryError.
    EXPECT_EQ(conversionError(nlohmann::json{{"title", "\xc3\x28"}}),
              JSONEncoderError::Code::dataError);
}

TEST(DictionaryConversion, EncodingErrorsReachTheCaller) {
    EXPECT_THROW(mw::dictionaryFromEncoded(nlohmann::json{{"x", std::nan("")}}),
                 fnd::JsonEncodingError);
}

}  // namespace
