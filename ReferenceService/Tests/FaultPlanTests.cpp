/*
 * Tests FaultPlan on its own. parse reads a JSON object whose faults array lists the rules, and
 * match takes a request's endpoint, chunk and file name and returns the rule that fires, if any.
 * match changes the plan's state, because skip and times count the requests each rule has seen, so
 * the order of calls matters.
 */
#include <gtest/gtest.h>

#include "ReferenceService/Core/Faults/FaultPlan.h"

namespace mws {
namespace {

using nlohmann::json;

// Wraps the rule array as {"faults": ...}, the object parse expects.
FaultPlan planOf(const char* faults) {
    return FaultPlan::parse(json::parse(std::string("{\"faults\": ") + faults + "}"));
}

// Builds a request for one upload chunk, of capture.mp4 unless another name is given.
FaultRequest upload(std::int64_t chunk, const std::string& filename = "capture.mp4") {
    return FaultRequest{FaultEndpoint::upload, chunk, filename};
}

TEST(FaultPlanTests, ParsesEveryKindOfRule) {
    FaultPlan plan = planOf(R"([
        {"endpoint": "me", "status": 500},
        {"endpoint": "upload", "chunk": 1, "filename": "a.png", "status": 400, "times": 4},
        {"endpoint": "workspaces", "status": 429, "headers": {"Retry-After": "2"}, "skip": 1},
        {"endpoint": "create-recording", "body": "missing-field", "field": "uid", "apply": "after"},
        {"endpoint": "upload", "status": 308, "range": "bytes=0-99"},
        {"endpoint": "logout", "dropAfterBytes": 0},
        {"endpoint": "login", "stallMs": 100},
        {"endpoint": "editor", "body": "<html>down</html>"}
    ])");
    const auto& rules = plan.rules();
    // Rules keep the order they are listed in, and only the fields each rule sets are checked.
    ASSERT_EQ(rules.size(), 8u);
    EXPECT_EQ(rules[1].chunk, 1);
    EXPECT_EQ(rules[1].filename, "a.png");
    EXPECT_EQ(rules[1].times, 4);
    // Headers are kept as a list of name and value pairs.
    EXPECT_EQ(rules[2].headers.at(0), (std::pair<std::string, std::string>("Retry-After", "2")));
    EXPECT_EQ(rules[3].body, FaultRule::Body::missingField);
    EXPECT_EQ(rules[3].apply, FaultRule::Apply::after);
    EXPECT_EQ(rules[4].range, "bytes=0-99");
    EXPECT_EQ(rules[5].dropAfterBytes, 0u);
    EXPECT_EQ(rules[6].stallMs, 100);
    // A body that is not a keyword such as missing-field is kept as literal text.
    EXPECT_EQ(rules[7].body, FaultRule::Body::text);
    EXPECT_EQ(rules[7].bodyText, "<html>down</html>");
}

TEST(FaultPlanTests, RefusesBrokenPlansNamingTheRule) {
    // Each plan breaks one rule, and parse must throw FaultPlanError for each. missing-field needs
    // both a field name and apply after: the first of those plans lacks the field, the second the
    // apply. times must not be negative.
    for (const char* faults : {
             R"({"endpoint": "me"})",                       // not an array
             R"([{"status": 500}])",                        // no endpoint
             R"([{"endpoint": "teapot"}])",                 // unknown endpoint
             R"([{"endpoint": "me", "chunk": 1}])",         // chunk outside upload
             R"([{"endpoint": "me", "status": 99}])",       // status out of range
             R"([{"endpoint": "me", "apply": "before"}])",  // unknown apply
             R"([{"endpoint": "me", "body": "missing-field", "apply": "after"}])",  // no field
             R"([{"endpoint": "me", "body": "missing-field", "field": "uid"}])",    // instead
             R"([{"endpoint": "me", "stallMs": 600000}])",    // stall too long
             R"([{"endpoint": "me", "headers": {"A": 1}}])",  // header not text
             R"([{"endpoint": "me", "times": -1}])",
         }) {
        EXPECT_THROW(planOf(faults), FaultPlanError) << faults;
    }
}

TEST(FaultPlanTests, MatchesByEndpointChunkAndFileName) {
    FaultPlan plan = planOf(R"([{"endpoint": "upload", "chunk": 2, "filename": "capture.mp4"}])");
    // A rule that names a chunk and a filename fires only for an upload request matching both.
    EXPECT_FALSE(plan.match({FaultEndpoint::me, {}, {}}));
    EXPECT_FALSE(plan.match(upload(1)));
    EXPECT_FALSE(plan.match(upload(2, "audio.m4a")));
    EXPECT_TRUE(plan.match(upload(2)));
}

TEST(FaultPlanTests, SkipLetsRequestsThroughAndTimesLimitsFirings) {
    FaultPlan plan = planOf(R"([{"endpoint": "me", "skip": 2, "times": 2, "status": 500}])");
    std::vector<bool> fired;
    for (int i = 0; i < 6; ++i) {
        // Of six me requests, the first two are skipped and the next two fire. With times 2 used
        // up, the last two pass.
        fired.push_back(plan.match({FaultEndpoint::me, {}, {}}).has_value());
    }
    EXPECT_EQ(fired, (std::vector<bool>{false, false, true, true, false, false}));
}

TEST(FaultPlanTests, TheFirstRuleWithFiringsLeftWins) {
    FaultPlan plan = planOf(R"([
        {"endpoint": "upload", "chunk": 0, "status": 500, "times": 1},
        {"endpoint": "upload", "status": 429}
    ])");
    // The first rule fires once for chunk 0. After that the second rule, which names no chunk,
    // answers for any chunk.
    EXPECT_EQ(plan.match(upload(0))->status, 500);
    EXPECT_EQ(plan.match(upload(0))->status, 429);
    EXPECT_EQ(plan.match(upload(5))->status, 429);
}

}  // namespace
}  // namespace mws
