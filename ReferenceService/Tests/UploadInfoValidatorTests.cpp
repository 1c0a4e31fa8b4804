/*
 * Tests UploadInfoValidator::validate against one well-formed recorder description and against a
 * table of single-rule breakages of it. validBody builds the baseline that every test starts from,
 * and errorOf turns a result into its error message. An empty message means the description was
 * accepted, so the refusal table only checks that the message is non-empty. The acceptance tests
 * also check that the accepted description keeps the title, each file's size and each file's
 * metadata as JSON text.
 */
#include <gtest/gtest.h>

#include "ReferenceService/Core/Upload/UploadInfoValidator.h"

namespace mws {
namespace {

using nlohmann::json;

// Besides the two files, the baseline carries an unknown top-level key and a zero-size file
// without metadata, so the acceptance test also shows that neither of these causes a refusal.
json validBody() {
    return json::parse(R"({
        "type": "tutorial", "title": "Demo", "osVersion": "12.1.0", "appVersion": "0.1.0",
        "files": [
            {"filename": "capture.mp4", "filesize": 123, "type": "video",
             "metadata": {"recordingType": "display", "width": 1280, "scaleFactor": 1}},
            {"filename": "mouse_path.json", "filesize": 0, "type": "mouse_path"}
        ],
        "somethingNew": true
    })");
}

std::string errorOf(const json& body) {
    auto result = UploadInfoValidator::validate(body);
    auto* error = std::get_if<UploadDescriptionError>(&result);
    return error ? error->message : "";
}

TEST(UploadInfoValidatorTests, AcceptsTheRecordersDescriptionAndKeepsMetadata) {
    auto result = UploadInfoValidator::validate(validBody());
    ASSERT_TRUE(std::holds_alternative<UploadDescription>(result)) << errorOf(validBody());
    const auto& description = std::get<UploadDescription>(result);
    EXPECT_EQ(description.title, "Demo");
    ASSERT_EQ(description.files.size(), 2u);
    EXPECT_EQ(description.files[0].filesize, 123);
    EXPECT_EQ(json::parse(description.files[0].metadataJson)["recordingType"], "display");
    // A file sent without a metadata object comes back with an empty metadataJson, not "{}" or
    // "null".
    EXPECT_EQ(description.files[1].metadataJson, "");
}

// The appended entry repeats "capture.mp4" with size 456; the expected result keeps two files,
// with the repeated name still first and carrying the later size, so a duplicate replaces the
// earlier entry in place rather than being added.
TEST(UploadInfoValidatorTests, ADuplicateFileNameIsOneFileWithTheLastSize) {
    json body = validBody();
    body["files"].push_back({{"filename", "capture.mp4"}, {"filesize", 456}, {"type", "video"}});
    auto result = UploadInfoValidator::validate(body);
    ASSERT_TRUE(std::holds_alternative<UploadDescription>(result));
    const auto& files = std::get<UploadDescription>(result).files;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename, "capture.mp4");
    EXPECT_EQ(files[0].filesize, 456);
}

TEST(UploadInfoValidatorTests, RefusesBrokenDescriptionsWithAReason) {
    struct Case {
        const char* name;
        std::function<void(json&)> breakIt;
    };
    // Each case breaks exactly one rule of the baseline, so a refusal can only come from that
    // rule.
    std::vector<Case> cases = {
        {"notAnObject", [](json& b) { b = json::array(); }},
        {"titleMissing", [](json& b) { b.erase("title"); }},
        {"typeNotString", [](json& b) { b["type"] = 3; }},
        {"appVersionMissing", [](json& b) { b.erase("appVersion"); }},
        {"titleTooLong", [](json& b) { b["title"] = std::string(2000, 'x'); }},
        {"filesMissing", [](json& b) { b.erase("files"); }},
        {"filesEmpty", [](json& b) { b["files"] = json::array(); }},
        {"fileNotObject", [](json& b) { b["files"][0] = "capture.mp4"; }},
        {"pathAsName", [](json& b) { b["files"][0]["filename"] = "../../etc/passwd"; }},
        {"slashInName", [](json& b) { b["files"][0]["filename"] = "a/b.png"; }},
        {"dotDot", [](json& b) { b["files"][0]["filename"] = ".."; }},
        {"negativeSize", [](json& b) { b["files"][0]["filesize"] = -1; }},
        {"hugeSize", [](json& b) { b["files"][0]["filesize"] = (std::int64_t{1} << 40) + 1; }},
        {"fractionalSize", [](json& b) { b["files"][0]["filesize"] = 1.5; }},
        {"sizeAsText", [](json& b) { b["files"][0]["filesize"] = "12"; }},
        {"unknownType", [](json& b) { b["files"][0]["type"] = "executable"; }},
        {"metadataNotObject", [](json& b) { b["files"][0]["metadata"] = 1; }},
        {"tooManyFiles",
         [](json& b) {
             // Adds 10001 files to the baseline's two, 10003 in all; every name is distinct, so
             // duplicate merging cannot shrink the count and only the number of files is at fault.
             for (int i = 0; i < 10001; ++i) {
                 b["files"].push_back({{"filename", "screenshot_" + std::to_string(i) + ".png"},
                                       {"filesize", 1},
                                       {"type", "screenshot"}});
             }
         }},
    };
    // Each case starts from a fresh baseline so breakages never accumulate across cases.
    for (const Case& c : cases) {
        json body = validBody();
        c.breakIt(body);
        EXPECT_FALSE(errorOf(body).empty()) << c.name;
    }
}

}  // namespace
}  // namespace mws
