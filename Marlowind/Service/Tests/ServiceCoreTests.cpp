// Server selection, the answer mapping, endpoints, the upload records' JSON, the manifest
// conversion, the sign-in callback and the upload arithmetic.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "Marlowind/Service/AppUserDto.h"
#include "Marlowind/Service/AuthorizationEndpoint.h"
#include "Marlowind/Service/BaseNetworkClient.h"
#include "Marlowind/Service/ServerEnvironment.h"
#include "Marlowind/Service/Session/SessionCallback.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"
#include "Marlowind/Service/Tests/Support/TestNames.h"
#include "Marlowind/Service/Upload/ChunkPlan.h"
#include "Marlowind/Service/Upload/LogText.h"
#include "Marlowind/Service/Upload/ManifestEntry.h"
#include "Marlowind/Service/Upload/UploadInfoFactory.h"
#include "Marlowind/Service/Upload/UploadProgress.h"
#include "Marlowind/Service/UploadFileInfoEndpoint.h"
#include "Marlowind/Service/UploadFilesInfoDto.h"
#include "Marlowind/Service/UploadWorkspaceInfoDto.h"

namespace mw {
namespace {

using test::ScopedEnvironment;

// Server selection.

struct ServerCase {
    std::optional<std::string> value;
    bool stage;
};

class ServerSelectionTest : public ::testing::TestWithParam<ServerCase> {};

// Each case sets all four host variables so the expected hosts are known; the host choice, the
// keychain service suffix and the authorization URL must all follow the same stage-or-not decision
// made from MW_SERVER alone.
TEST_P(ServerSelectionTest, OnlyTheExactWordStageSelectsTheStageHosts) {
    ScopedEnvironment environment;
    // A nullopt value stands for MW_SERVER being unset, which is why the case-name generator below
    // shows it as "unset".
    environment.set("MW_SERVER", GetParam().value);
    environment.set("MW_API_HOST", "api.example:1");
    environment.set("MW_STAGE_API_HOST", "stage-api.example:2");
    environment.set("MW_WEB_HOST", "web.example:3");
    environment.set("MW_STAGE_WEB_HOST", "stage-web.example:4");
    EXPECT_EQ(ServerEnvironment::isStage(), GetParam().stage);
    EXPECT_EQ(ServerEnvironment::apiHost(),
              GetParam().stage ? "stage-api.example:2" : "api.example:1");
    EXPECT_EQ(ServerEnvironment::webAppHost(),
              GetParam().stage ? "stage-web.example:4" : "web.example:3");
    EXPECT_EQ(ServerEnvironment::keychainServiceSuffix(),
              GetParam().stage ? "-stage-session" : "-session");
    // url() returns an optional, so the assertion guards the dereference on the next line; the
    // host here is valid, so an empty result would mean the address could not be built.
    const auto url = AuthorizationEndpoint(AuthorizationEndpoint::Case::me).url();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->string(), GetParam().stage ? "https://stage-api.example:2/api/auth/session/me"
                                              : "https://api.example:1/api/auth/session/me");
}

// Only the exact lower-case word selects stage; other capitalisations, a leading or trailing
// space, the empty string, another word and an unset variable all fall back to production.
INSTANTIATE_TEST_SUITE_P(Spellings, ServerSelectionTest,
                         ::testing::Values(ServerCase{"stage", true}, ServerCase{"Stage", false},
                                           ServerCase{"STAGE", false}, ServerCase{" stage", false},
                                           ServerCase{"stage ", false}, ServerCase{"", false},
                                           ServerCase{"production", false},
                                           ServerCase{std::nullopt, false}),
                         [](const auto& paramInfo) {
                             // Names each generated case from its index and the MW_SERVER value,
                             // with "unset" standing in for the nullopt case.
                             return test::caseName(paramInfo.index,
                                                   paramInfo.param.value.value_or("unset"));
                         });

// With both API host overrides removed, the built-in default hosts appear, and flipping MW_SERVER
// between two calls shows apiHost() does not cache its answer.
TEST(ServerSelection, TheVariableIsReadAgainAtEveryUse) {
    ScopedEnvironment environment;
    environment.set("MW_API_HOST", std::nullopt);
    environment.set("MW_STAGE_API_HOST", std::nullopt);
    environment.set("MW_SERVER", "stage");
    EXPECT_EQ(ServerEnvironment::apiHost(), "api.stage.marlowind.com");
    environment.set("MW_SERVER", std::nullopt);
    EXPECT_EQ(ServerEnvironment::apiHost(), "api.marlowind.com");
}

// Unlike apiHost(), the web-app base address is fixed by its first use: a later change of
// MW_WEB_HOST leaves it as it was.
TEST(ServerSelection, TheWebAppAddressIsBuiltOnceAndKept) {
    ScopedEnvironment environment;
    environment.set("MW_SERVER", std::nullopt);
    environment.set("MW_WEB_HOST", "first.example");
    // The test compares against whatever the first call returns rather than against
    // "first.example", so it still holds if an earlier test in the same process already fixed the
    // address.
    const std::string first = ServerEnvironment::webAppBaseAddress();
    environment.set("MW_WEB_HOST", "second.example");
    EXPECT_EQ(ServerEnvironment::webAppBaseAddress(), first);
    // The sign-in address is the kept base address plus a fixed path and query.
    EXPECT_EQ(ServerEnvironment::signInAddress(), first + "/auth/login?action=recorder");
}

// The answer mapping.

DataResponse answer(std::optional<int> status, std::optional<std::string> body,
                    std::optional<std::string> error = std::nullopt) {
    // A nullopt status leaves response.response empty, which the mapping treats as no HTTP answer
    // at all; body and error are stored as given.
    DataResponse response;
    if (status) {
        response.response = HttpUrlResponse{*status};
    }
    response.data = std::move(body);
    response.error = std::move(error);
    return response;
}

// Carries an unknown key to show extra keys are ignored when decoding, and no image key, so the
// optional image stays absent.
const char* const kUserJson =
    R"({"email":"a@b.c","currentWorkspaceRole":"owner","currentWorkspaceUid":"w1",)"
    R"("isOnboardingCompleted":true,"uid":"u1","isEmailVerified":false,"firstName":"A",)"
    R"("lastName":"B","unknownKey":7})";

struct MappingCase {
    const char* name;
    DataResponse response;
    // Expected result of handleResponse<AppUserDto>; nullopt means the user must decode with uid
    // "u1".
    std::optional<NetworkError> userError;   // nullopt: decodes the user
    // Expected result of handleEmptyResponse on the same answer; nullopt means it must report
    // success.
    std::optional<NetworkError> emptyError;  // the empty-body mapping
};

class ResponseMappingTest : public ::testing::TestWithParam<MappingCase> {};

// Runs both mappings on each answer, so one row pins down how a typed decode and an empty-body
// call differ for the same status, body and error.
TEST_P(ResponseMappingTest, MapsInTheFixedOrder) {
    const auto& testCase = GetParam();
    const auto user = BaseNetworkClient::handleResponse<AppUserDto>(testCase.response);
    if (testCase.userError) {
        ASSERT_TRUE(std::holds_alternative<NetworkError>(user)) << testCase.name;
        EXPECT_EQ(std::get<NetworkError>(user), *testCase.userError) << testCase.name;
    } else {
        ASSERT_TRUE(std::holds_alternative<AppUserDto>(user)) << testCase.name;
        EXPECT_EQ(std::get<AppUserDto>(user).uid, "u1");
    }
    // handleEmptyResponse never looks at the body: the empty, absent, truncated and incomplete
    // bodies below all succeed under it as long as the status is in the 2xx range.
    const auto empty = BaseNetworkClient::handleEmptyResponse(testCase.response);
    if (testCase.emptyError) {
        ASSERT_TRUE(std::holds_alternative<NetworkError>(empty)) << testCase.name;
        EXPECT_EQ(std::get<NetworkError>(empty), *testCase.emptyError) << testCase.name;
    } else {
        EXPECT_TRUE(isSuccess(empty)) << testCase.name;
    }
}

// The rows fix the order: a transport error gives unknown even with status 200; no status and no
// error gives noResponse; 401, 402 and 403 give unauthorised; any other status outside 200 to 299
// (101, 304, 404, 409, 500) gives unexpected; only then does the body matter, an empty or absent
// one giving noData and unparsable JSON or a missing required field giving decode.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseMappingTest,
    ::testing::Values(
        MappingCase{"ok", answer(200, kUserJson), std::nullopt, std::nullopt},
        MappingCase{"299", answer(299, kUserJson), std::nullopt, std::nullopt},
        MappingCase{"empty body", answer(200, ""), NetworkError::noData, std::nullopt},
        MappingCase{"no body", answer(204, std::nullopt), NetworkError::noData, std::nullopt},
        MappingCase{"missing field", answer(200, R"({"email":"a@b.c"})"), NetworkError::decode,
                    std::nullopt},
        MappingCase{"not JSON", answer(200, "{\"broken"), NetworkError::decode, std::nullopt},
        MappingCase{"transport failure with a status", answer(200, kUserJson, "reset"),
                    NetworkError::unknown, NetworkError::unknown},
        MappingCase{"transport failure", answer(std::nullopt, std::nullopt, "refused"),
                    NetworkError::unknown, NetworkError::unknown},
        MappingCase{"no answer", answer(std::nullopt, std::nullopt), NetworkError::noResponse,
                    NetworkError::noResponse},
        MappingCase{"401", answer(401, kUserJson), NetworkError::unauthorised,
                    NetworkError::unauthorised},
        MappingCase{"402", answer(402, ""), NetworkError::unauthorised, NetworkError::unauthorised},
        MappingCase{"403", answer(403, ""), NetworkError::unauthorised, NetworkError::unauthorised},
        MappingCase{"304", answer(304, kUserJson), NetworkError::unexpected,
                    NetworkError::unexpected},
        MappingCase{"404", answer(404, ""), NetworkError::unexpected, NetworkError::unexpected},
        MappingCase{"409", answer(409, ""), NetworkError::unexpected, NetworkError::unexpected},
        MappingCase{"500", answer(500, kUserJson), NetworkError::unexpected,
                    NetworkError::unexpected},
        MappingCase{"101", answer(101, ""), NetworkError::unexpected, NetworkError::unexpected}),
    [](const auto& paramInfo) { return test::caseName(paramInfo.index, paramInfo.param.name); });

// Lists decode element by element and unknown keys such as "extra" are skipped; in the recording,
// openEditorUrl is optional and stays empty when absent, while uid is required, so leaving it out
// is a decode error.
TEST(ResponseMapping, DecodesListsAndLeavesOptionalFieldsOut) {
    const auto workspaces = BaseNetworkClient::handleResponse<std::vector<UploadWorkspaceInfoDto>>(
        answer(200, R"([{"name":"A","uid":"1"},{"name":"B","uid":"2","extra":true}])"));
    ASSERT_TRUE(isSuccess(workspaces));
    EXPECT_EQ(std::get<0>(workspaces),
              (std::vector<UploadWorkspaceInfoDto>{{"A", "1"}, {"B", "2"}}));
    const auto recording = BaseNetworkClient::handleResponse<UploadFilesInfoDto>(
        answer(200, R"({"files":{},"uploads":[{"filename":"a","uploadUrl":"https://h/u"}],)"
                    R"("uid":"r1"})"));
    ASSERT_TRUE(isSuccess(recording));
    EXPECT_FALSE(std::get<0>(recording).openEditorUrl);
    const auto noUid = BaseNetworkClient::handleResponse<UploadFilesInfoDto>(
        answer(200, R"({"files":{},"uploads":[]})"));
    EXPECT_EQ(std::get<NetworkError>(noUid), NetworkError::decode);
}

// Endpoints.

TEST(Endpoints, AddressesMethodsAndBodies) {
    ScopedEnvironment environment;
    environment.set("MW_SERVER", std::nullopt);
    // The API host override is used as given, port included, and the URL is always built with
    // https.
    environment.set("MW_API_HOST", "localhost:8443");
    const AuthorizationEndpoint me(AuthorizationEndpoint::Case::me);
    const AuthorizationEndpoint logout(AuthorizationEndpoint::Case::logout);
    EXPECT_EQ(me.url()->string(), "https://localhost:8443/api/auth/session/me");
    EXPECT_EQ(methodName(me.method()), "GET");
    EXPECT_EQ(logout.url()->string(), "https://localhost:8443/api/auth/session/logout");
    EXPECT_EQ(methodName(logout.method()), "POST");
    // Logout is a POST that carries no JSON body, so its parameters are URL-encoded.
    EXPECT_EQ(logout.encoding(), ParameterEncoding::url);

    const auto workspace = UploadFileInfoEndpoint::workspace();
    EXPECT_EQ(workspace.url()->string(), "https://localhost:8443/api/workspace/recorder");
    // The workspace listing is a request with no parameters at all.
    EXPECT_FALSE(workspace.parameters());

    UploadInfoDto info;
    info.title = "Demo";
    const auto create = UploadFileInfoEndpoint::createRecording(info, "ws-1");
    EXPECT_EQ(create.url()->string(),
              "https://localhost:8443/api/workspace/ws-1/recorder/create-recording");
    EXPECT_EQ(methodName(create.method()), "POST");
    EXPECT_EQ(create.encoding(), ParameterEncoding::json);
    // Unset text fields go out as empty strings and an empty file list as [], with the keys in
    // this fixed order.
    EXPECT_EQ(create.parameters()->dump(),
              R"({"type":"","title":"Demo","osVersion":"","appVersion":"","files":[]})");
}

// The title holds the byte 0xFF, which is not valid UTF-8, so the JSON body cannot be produced;
// the endpoint then sends no parameters and falls back to URL encoding instead of failing.
TEST(Endpoints, ADescriptionWithoutJsonTextGoesOutWithoutABody) {
    UploadInfoDto info;
    info.title = "broken \xFF text";
    const auto create = UploadFileInfoEndpoint::createRecording(info, "ws");
    EXPECT_FALSE(create.parameters());
    EXPECT_EQ(create.encoding(), ParameterEncoding::url);
}

// A host containing a space cannot form a URL, so url() gives an empty optional rather than a
// malformed address.
TEST(Endpoints, AHostThatCannotFormAnAddressGivesNone) {
    ScopedEnvironment environment;
    environment.set("MW_SERVER", std::nullopt);
    environment.set("MW_API_HOST", "bad host");
    EXPECT_FALSE(AuthorizationEndpoint(AuthorizationEndpoint::Case::me).url());
}

// Records and the manifest conversion.

ManifestEntry entry(const std::string& name, const std::string& type) {
    // Sets only name and type; every other field keeps its default, so the expected JSON below
    // shows which defaults are written and which are left out.
    ManifestEntry result;
    result.filename = name;
    result.type = type;
    return result;
}

// The expected text shows the conversion keeps the manifest order and the per-type shapes:
// cursors, screenshots and previews always get width and height (0 when unset) plus id, hotspot or
// time only when set; audio gets only its duration; the video alone carries the recorder's os and
// versions and a default scaleFactor of 1; mouse_path and input_events get no metadata key; unset
// sizes are written as 0.
TEST(UploadRecords, TheManifestBecomesTheDescriptionInOrderWithItsDefaults) {
    ManifestEntry cursor = entry("cursor_3.png", "cursor");
    cursor.filesize = 100;
    cursor.id = 3;
    cursor.width = 32;
    ManifestEntry hotspotCursor = entry("cursor_4.png", "cursor");
    hotspotCursor.id = 4;
    hotspotCursor.hotspotX = 1;
    hotspotCursor.hotspotY = 2;
    ManifestEntry screenshot = entry("screenshot_1200.png", "screenshot");
    screenshot.time = 1200;
    ManifestEntry audio = entry("audio.m4a", "audio");
    audio.duration = 5000;
    ManifestEntry video = entry("capture.mp4", "video");
    video.filesize = 123456;
    video.width = 1920;
    video.height = 1080;
    video.captureWidth = 960;
    video.captureHeight = 540;
    video.duration = 5000;
    const std::vector<ManifestEntry> manifest = {cursor,
                                                 hotspotCursor,
                                                 screenshot,
                                                 entry("preview_500.png", "preview"),
                                                 audio,
                                                 video,
                                                 entry("mouse_path.json", "mouse_path"),
                                                 entry("input_events.json", "input_events")};

    // The os name "LNX" ends up only inside the video's recorder block, while the os and app
    // versions also fill the top-level fields.
    const UploadInfoDto info = UploadInfoFactory::makeUploadInfo(
        manifest, UploadFileInfoMetadataDto::RecordingType::window, "LNX", "6.1.0", "0.1.0");
    const std::string expected =
        R"({"type":"","title":"","osVersion":"6.1.0","appVersion":"0.1.0","files":[)"
        R"({"filename":"cursor_3.png","filesize":100,"type":"cursor","metadata":)"
        R"({"width":32,"height":0,"id":3}},)"
        R"({"filename":"cursor_4.png","filesize":0,"type":"cursor","metadata":)"
        R"({"width":0,"height":0,"id":4,"hotspotX":1,"hotspotY":2}},)"
        R"({"filename":"screenshot_1200.png","filesize":0,"type":"screenshot","metadata":)"
        R"({"width":0,"height":0,"time":1200}},)"
        R"({"filename":"preview_500.png","filesize":0,"type":"preview","metadata":)"
        R"({"width":0,"height":0}},)"
        R"({"filename":"audio.m4a","filesize":0,"type":"audio","metadata":{"duration":5000}},)"
        R"({"filename":"capture.mp4","filesize":123456,"type":"video","metadata":)"
        R"({"recorder":{"os":"LNX","osVersion":"6.1.0","appVersion":"0.1.0"},)"
        R"("recordingType":"window","width":1920,"height":1080,"captureWidth":960,)"
        R"("captureHeight":540,"scaleFactor":1,"duration":5000}},)"
        R"({"filename":"mouse_path.json","filesize":0,"type":"mouse_path"},)"
        R"({"filename":"input_events.json","filesize":0,"type":"input_events"}]})";
    // ordered_json keeps insertion order, so this comparison checks the key order as well as the
    // values.
    EXPECT_EQ(nlohmann::ordered_json(info).dump(), expected);
}

// A manifest file that cannot be used is reported in one plain line naming the file.
TEST(UploadRecords, AManifestThatCannotBeUsedIsNamedWithWhatIsWrong) {
    // The process id in the file name keeps concurrent test processes from sharing one file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("mw-manifest-" + std::to_string(::getpid()) + ".json");
    struct Case {
        const char* name;
        const char* text;
        std::string message;
    };
    const std::string file = "the manifest " + path.string();
    const Case cases[] = {
        {"not JSON", "[\n  {\"filename\": capture.mp4}\n]",
         file + " is not JSON (line 2, column 16)"},
        {"cut short", "[{\"filename\":\"capture.mp4\"", file + " is not JSON (line 1, column 26)"},
        {"empty", "  \n", file + " is not JSON (it is empty)"},
        {"a number past what a double holds",
         R"([{"filename":"a.png","type":"cursor","filesize":1e999}])",
         file + " holds a number too large to read"},
        {"an object", R"({"filename":"capture.mp4","type":"video"})",
         file + " is not a JSON array of file entries"},
        {"an entry without a type", R"([{"filename":"a.png","type":"cursor"},{"filename":"b"}])",
         file + ": entry 2 is not a file entry (an object with the texts \"filename\" and "
                "\"type\" and whole numbers)"},
        {"a size that is text", R"([{"filename":"a.png","type":"cursor","filesize":"12"}])",
         file + ": entry 1 is not a file entry (an object with the texts \"filename\" and "
                "\"type\" and whole numbers)"},
        {"a height past what an int holds",
         R"([{"filename":"a.png","type":"cursor","height":444444444444444444444}])",
         file + ": entry 1 is not a file entry (an object with the texts \"filename\" and "
                "\"type\" and whole numbers)"},
        {"a width with a fraction", R"([{"filename":"a.png","type":"cursor","width":2.5}])",
         file + ": entry 1 is not a file entry (an object with the texts \"filename\" and "
                "\"type\" and whole numbers)"},
        {"an unknown type", R"([{"filename":"a.txt","type":"notes"}])",
         "the manifest entry a.txt has the unknown type \"notes\""},
    };
    // Each case overwrites the same file; the temporary ofstream is flushed and closed at the end
    // of its statement, before readFile opens the path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path) << c.text;
        try {
            ManifestEntry::readFile(path);
            // Every case is expected to throw, so reading without an error counts as a failure;
            // ADD_FAILURE does not stop the loop.
            ADD_FAILURE() << "read without complaint";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // Runs after all cases, since neither ADD_FAILURE nor EXPECT_EQ leaves the loop early.
    std::filesystem::remove(path);
}

TEST(UploadRecords, AnEmptyMetadataRecordIsAnEmptyObject) {
    // A metadata record with no field set serialises as an empty object rather than being left
    // out.
    UploadFileInfoDto file{"a", 1, "preview", UploadFileInfoMetadataDto{}};
    EXPECT_EQ(nlohmann::ordered_json(file).dump(),
              R"({"filename":"a","filesize":1,"type":"preview","metadata":{}})");
}

TEST(UploadRecords, TheUserKeepsItsKeyOrderAndLeavesAnAbsentImageOut) {
    // Decoding drops unknownKey, and writing back keeps the original key order and leaves the
    // absent optional image out instead of writing null.
    const AppUserDto user = nlohmann::json::parse(kUserJson).get<AppUserDto>();
    EXPECT_EQ(nlohmann::ordered_json(user).dump(),
              R"({"email":"a@b.c","currentWorkspaceRole":"owner","currentWorkspaceUid":"w1",)"
              R"("isOnboardingCompleted":true,"uid":"u1","isEmailVerified":false,)"
              R"("firstName":"A","lastName":"B"})");
}

// Takes the leading dotted numbers of a kernel release, drops any suffix after "-" or "+", pads a
// missing third number with 0, and gives "0.0.0" when no number leads.
TEST(UploadRecords, OsVersionComesFromTheReleaseNumbers) {
    EXPECT_EQ(UploadInfoFactory::osVersionFromRelease("6.1.0-18-amd64"), "6.1.0");
    EXPECT_EQ(UploadInfoFactory::osVersionFromRelease("5.15"), "5.15.0");
    EXPECT_EQ(UploadInfoFactory::osVersionFromRelease("6.8.12+deb"), "6.8.12");
    EXPECT_EQ(UploadInfoFactory::osVersionFromRelease("weird"), "0.0.0");
}

// The sign-in callback.

struct CallbackCase {
    std::vector<std::string> urls;
    std::optional<std::string> sessionId;
    std::string printed;
};

class SessionCallbackTest : public ::testing::TestWithParam<CallbackCase> {};

// Only the first address is examined: in the last case a later address has a session_id, yet the
// result is nullopt and the missing-id line is printed.
TEST_P(SessionCallbackTest, TakesTheFirstSessionIdOfTheFirstAddress) {
    std::ostringstream out;
    EXPECT_EQ(SessionCallback::sessionId(GetParam().urls, out), GetParam().sessionId);
    EXPECT_EQ(out.str(), GetParam().printed);
}

// The first session_id in a query wins; its value is percent-decoded (%20 to a space, %2B to a
// plus); an empty value is still a session id; the key is case-sensitive and a key without "="
// does not count; an address with no query or that does not parse gets the longer message; an
// empty list gives nullopt and prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionCallbackTest,
    ::testing::Values(
        CallbackCase{{}, std::nullopt, ""},
        CallbackCase{{"marlowind://auth/callback?session_id=abc"}, "abc", ""},
        CallbackCase{{"marlowind://auth/callback?state=1&session_id=abc"}, "abc", ""},
        CallbackCase{{"marlowind://x?session_id=first&session_id=second"}, "first", ""},
        CallbackCase{{"marlowind://x?session_id=a%20b%2B"}, "a b+", ""},
        CallbackCase{{"marlowind://x?session_id="}, "", ""},
        CallbackCase{{"marlowind://x?Session_ID=abc"}, std::nullopt, "session id missing\n"},
        CallbackCase{{"marlowind://x?session_id"}, std::nullopt, "session id missing\n"},
        CallbackCase{
            {"marlowind://auth/callback"}, std::nullopt, "Invalid URL or session id missing\n"},
        CallbackCase{{"not an address"}, std::nullopt, "Invalid URL or session id missing\n"},
        CallbackCase{{"marlowind://x?other=1", "marlowind://x?session_id=late"},
                     std::nullopt,
                     "session id missing\n"}),
    [](const auto& paramInfo) {
        // Cases are named from their first address, or "none" for the empty list.
        return test::caseName(paramInfo.index,
                              paramInfo.param.urls.empty() ? "none" : paramInfo.param.urls[0]);
    });

// The upload arithmetic.

TEST(UploadArithmetic, ChunksOfEightMebibytes) {
    // The chunk size is 8 MiB, 8388608 bytes, as the header texts below show.
    constexpr std::int64_t C = ChunkPlan::kChunkSizeBytes;
    EXPECT_TRUE(ChunkPlan::ranges(0).empty());
    EXPECT_EQ(ChunkPlan::ranges(C), (std::vector<ChunkRange>{{0, C}}));
    // Ranges are half-open and only the last one is short: 2C+5 bytes give two full chunks and a
    // final one of 5 bytes.
    EXPECT_EQ(ChunkPlan::ranges(2 * C + 5),
              (std::vector<ChunkRange>{{0, C}, {C, 2 * C}, {2 * C, 2 * C + 5}}));
    // Content-Length is the chunk's length and Content-Range uses an inclusive end: 2 × 8388608 −
    // 1 = 16777215, over a total of 16777221 = 2 × 8388608 + 5.
    EXPECT_EQ(ChunkPlan::headers({C, 2 * C}, 2 * C + 5),
              (std::vector<HttpHeader>{{"Content-Length", "8388608"},
                                       {"Content-Range", "bytes 8388608-16777215/16777221"}}));
    EXPECT_EQ((ChunkRange{0, C}).text(), "0..<8388608");
}

TEST(UploadArithmetic, ProgressRisesInWholeSteps) {
    // The fraction is floored to a whole percent before scaling: 0.999 becomes 0.99, so 1000 bytes
    // give 990; 333 × 0.5 = 166.5 rounds down to 166.
    EXPECT_EQ(UploadProgress::chunkBytes(1000, 0.999), 990);
    EXPECT_EQ(UploadProgress::chunkBytes(1000, 1.0), 1000);
    EXPECT_EQ(UploadProgress::chunkBytes(333, 0.5), 166);
    // A file's bytes scale the chunk's sent share to the file size: 500 of 1000 gives half of
    // 2000, 1000; 999 of 1000 floors to 99 percent, giving 1980.
    EXPECT_EQ(UploadProgress::fileBytes(500, 1000, 2000), 1000);
    EXPECT_EQ(UploadProgress::fileBytes(999, 1000, 2000), 1980);
    EXPECT_EQ(UploadProgress::overallPercentage(999, 1000), 99);
    EXPECT_EQ(UploadProgress::overallPercentage(1000, 1000), 100);
    // Nothing to send counts as finished, so 0 of 0 gives 100 rather than a division by zero.
    EXPECT_EQ(UploadProgress::overallPercentage(0, 0), 100);
}

TEST(UploadArithmetic, LogValuesArePrintedAsThePlatformPrintsThem) {
    // Lists print each item in double quotes with inner quotes escaped, separated by a comma and a
    // space, and an empty list as "[]".
    EXPECT_EQ(describeStringList({"capture.mp4", "a\"b"}), R"(["capture.mp4", "a\"b"])");
    EXPECT_EQ(describeStringList({}), "[]");
    // Whole numbers keep a ".0" and other values print in their shortest form, so 0.1 shows as
    // "0.1".
    EXPECT_EQ(describeDouble(1.0), "1.0");
    EXPECT_EQ(describeDouble(0.25), "0.25");
    EXPECT_EQ(describeDouble(0.1), "0.1");
}

}  // namespace
}  // namespace mw
