/*
 * Exercises the service's HTTP API from outside, through a test service and a curl client. The
 * tests cover the session record, logout, the workspace list, the shape of create-recording's
 * answer, its refusals and its metadata filter. The fixture builds one service, one user, a
 * signed-in session and a client for each test; each test asserts status codes and parses the JSON
 * bodies.
 */
#include <gtest/gtest.h>

#include "ReferenceService/Tests/Support/TestService.h"

namespace mws::test {
namespace {

using nlohmann::json;

// Members initialize in declaration order: the service first, then the user, a session for that
// user, and a client from the service. Reordering them would use members that are not yet
// constructed.
class ApiContractTest : public testing::Test {
protected:
    TestService service;
    TestUser alice = service.addUser("alice@example.com");
    std::string session = service.signIn(alice);
    CurlClient curl = service.client();

    // Appends the session cookie to any extra headers, so a caller can send Content-Type or Host
    // alongside it.
    std::vector<std::string> withSession(std::vector<std::string> headers = {}) {
        headers.push_back(CurlClient::cookieHeader(session));
        return headers;
    }
    HttpAnswer createRecording(const std::string& workspaceUid, const std::string& body,
                               const std::vector<std::string>& headers) {
        return curl.post(
            service.url("/api/workspace/" + workspaceUid + "/recorder/create-recording"), body,
            headers);
    }
};

TEST_F(ApiContractTest, MeAnswersTheUserRecordWithEveryKey) {
    HttpAnswer answer = curl.get(service.url("/api/auth/session/me"), withSession());
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.header("content-type"), "application/json");
    json user = json::parse(answer.body);
    EXPECT_EQ(user["email"], "alice@example.com");
    EXPECT_EQ(user["uid"], alice.record.uid);
    EXPECT_EQ(user["currentWorkspaceUid"], alice.workspace.uid);
    EXPECT_EQ(user["currentWorkspaceRole"], "owner");
    EXPECT_EQ(user["firstName"], "Test");
    EXPECT_EQ(user["lastName"], "User");
    EXPECT_TRUE(user["isOnboardingCompleted"].is_boolean());
    EXPECT_TRUE(user["isEmailVerified"].is_boolean());
    EXPECT_FALSE(user.contains("image"));  // optional and absent: left out, never null
}

TEST_F(ApiContractTest, EveryAuthenticatedCallAnswers401WithoutAValidSession) {
    const std::string workspacePath =
        "/api/workspace/" + alice.workspace.uid + "/recorder/create-recording";
    // Four ways to lack a session: no cookie, an empty mw.sid, an unknown id, and a valid id under
    // another cookie name. The create-recording body lists no files, which validation would refuse
    // with 400, so the expected 401 shows the session is checked before the body.
    for (const std::vector<std::string>& headers :
         {std::vector<std::string>{}, std::vector<std::string>{"Cookie: mw.sid="},
          std::vector<std::string>{"Cookie: mw.sid=not-a-session"},
          std::vector<std::string>{"Cookie: other=" + session}}) {
        EXPECT_EQ(curl.get(service.url("/api/auth/session/me"), headers).status, 401);
        EXPECT_EQ(curl.get(service.url("/api/workspace/recorder"), headers).status, 401);
        EXPECT_EQ(curl.post(service.url("/api/auth/session/logout"), "", headers).status, 401);
        EXPECT_EQ(curl.post(service.url(workspacePath), uploadInfo({}).dump(), headers).status,
                  401);
    }
}

TEST_F(ApiContractTest, LogoutEndsTheSessionOnTheServerAndClearsTheCookie) {
    // Opened first, so a second live session of the same user exists when the request's own
    // session is ended.
    std::string otherSession = service.signIn(alice);
    HttpAnswer answer = curl.post(service.url("/api/auth/session/logout"), "", withSession());
    ASSERT_EQ(answer.status, 200);
    std::optional<std::string> cookie = answer.header("set-cookie");
    ASSERT_TRUE(cookie);
    // The clearing cookie must carry an empty mw.sid value and Max-Age=0, which makes a browser
    // drop it.
    EXPECT_NE(cookie->find("mw.sid=;"), std::string::npos);
    EXPECT_NE(cookie->find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(curl.get(service.url("/api/auth/session/me"), withSession()).status, 401);
    // Only that session ended.
    EXPECT_EQ(
        curl.get(service.url("/api/auth/session/me"), {CurlClient::cookieHeader(otherSession)})
            .status,
        200);
}

TEST_F(ApiContractTest, WorkspacesListTheUsersOwnWithTheCurrentOneFirst) {
    // The user gets a second workspace of their own and a member role in another user's workspace,
    // three in all; a third user, who owns only one workspace, must see only that one.
    ServiceStore& store = service.service().context().store;
    TestUser bob = service.addUser("bob@example.com");
    WorkspaceRecord second = store.createWorkspace(alice.record.id, "Second");
    store.grantWorkspace(alice.record.id, bob.workspace.id, "member");

    HttpAnswer answer = curl.get(service.url("/api/workspace/recorder"), withSession());
    ASSERT_EQ(answer.status, 200);
    json list = json::parse(answer.body);
    ASSERT_EQ(list.size(), 3u);
    // Only the first position is fixed (the current workspace); the remaining entries are compared
    // as a set because their order is not asserted.
    EXPECT_EQ(list[0], (json{{"name", alice.workspace.name}, {"uid", alice.workspace.uid}}));
    std::set<std::string> uids;
    for (const json& workspace : list) {
        uids.insert(workspace["uid"]);
    }
    EXPECT_EQ(uids, (std::set<std::string>{alice.workspace.uid, second.uid, bob.workspace.uid}));

    TestUser carol = service.addUser("carol@example.com");
    HttpAnswer carols = curl.get(service.url("/api/workspace/recorder"),
                                 {CurlClient::cookieHeader(service.signIn(carol))});
    EXPECT_EQ(json::parse(carols.body),
              (json{{{"name", carol.workspace.name}, {"uid", carol.workspace.uid}}}));
}

TEST_F(ApiContractTest, CreateRecordingAnswersAnUploadAddressPerFileAndTheEditorAddress) {
    // Four entries with one repeated name must yield three uploads. The zero-byte mouse path is
    // reported "complete" at once, while files that still expect bytes are "pending".
    json body = uploadInfo({describedFile("capture.mp4", 100, "video"),
                            describedFile("mouse_path.json", 0, "mouse_path"),
                            describedFile("screenshot_5.png", 10, "screenshot"),
                            describedFile("screenshot_5.png", 12, "screenshot")});
    HttpAnswer answer = createRecording(alice.workspace.uid, body.dump(),
                                        withSession({"Content-Type: application/json"}));
    ASSERT_EQ(answer.status, 200) << answer.body;
    json created = json::parse(answer.body);
    std::string uid = created.at("uid");
    EXPECT_EQ(uid.size(), 32u);
    ASSERT_EQ(created.at("uploads").size(), 3u);  // the twice-described screenshot is one file
    std::set<std::string> addresses;
    for (const json& upload : created["uploads"]) {
        std::string address = upload.at("uploadUrl");
        // Every upload address must begin with the service's /api/upload/<uid>/ prefix, and the
        // set size check below makes them pairwise distinct.
        EXPECT_EQ(address.rfind(service.url("/api/upload/" + uid + "/"), 0), 0u) << address;
        addresses.insert(address);
    }
    EXPECT_EQ(addresses.size(), 3u);
    EXPECT_EQ(created["uploads"][0]["filename"], "capture.mp4");
    EXPECT_EQ(created.at("files"), (json{{"capture.mp4", "pending"},
                                         {"mouse_path.json", "complete"},
                                         {"screenshot_5.png", "pending"}}));
    EXPECT_EQ(created.at("openEditorUrl"),
              service.url("/go/open-recording/" + alice.workspace.uid + "/" + uid));
}

TEST_F(ApiContractTest, AbsoluteAddressesFollowTheHostTheRequestUsed) {
    std::string port = std::to_string(service.service().port());
    HttpAnswer answer =
        curl.post("https://127.0.0.1:" + port + "/api/workspace/" + alice.workspace.uid +
                      "/recorder/create-recording",
                  uploadInfo({describedFile("a.png", 1, "screenshot")}).dump(), withSession());
    ASSERT_EQ(answer.status, 200);
    json created = json::parse(answer.body);
    EXPECT_EQ(std::string(created["uploads"][0]["uploadUrl"]).rfind("https://127.0.0.1:" + port, 0),
              0u);
    HttpAnswer spoofed = curl.post(
        service.url("/api/workspace/" + alice.workspace.uid + "/recorder/create-recording"),
        uploadInfo({describedFile("a.png", 1, "screenshot")}).dump(),
        withSession({"Host: evil.example"}));
    ASSERT_EQ(spoofed.status, 200);
    EXPECT_EQ(std::string(json::parse(spoofed.body)["openEditorUrl"]).rfind(service.url("/"), 0),
              0u);
}

TEST_F(ApiContractTest, OnlyTheMetadataTheRecorderWritesIsKept) {
    json file = describedFile("capture.mp4", 1, "video");
    // Filter input: width, duration, scaleFactor, recordingType, recorder.os and
    // recorder.osVersion survive. The text "height", the numeric recorder.appVersion, and the
    // extra, script and nested keys are all dropped.
    file["metadata"] = json::parse(R"({"width": 640, "duration": 1500, "scaleFactor": 2.5,
        "recordingType": "area", "recorder": {"os": "LNX", "osVersion": "6.1.0", "extra": 1,
        "appVersion": 7}, "height": "480", "script": "<script>", "nested": {"a": [1, 2]}})");
    CreatedRecording recording =
        service.createRecording(session, alice.workspace.uid, uploadInfo({file}));
    HttpAnswer details = curl.get(
        service.url("/api/workspace/" + alice.workspace.uid + "/recordings/" + recording.uid),
        withSession());
    ASSERT_EQ(details.status, 200);
    EXPECT_EQ(json::parse(details.body)["files"][0]["metadata"],
              json::parse(R"({"duration": 1500, "recorder": {"os": "LNX", "osVersion": "6.1.0"},
                  "recordingType": "area", "scaleFactor": 2.5, "width": 640})"));
}

TEST_F(ApiContractTest, CreateRecordingRefusesWhatItCannotStore) {
    TestUser bob = service.addUser("bob@example.com");
    const std::string valid = uploadInfo({describedFile("capture.mp4", 1, "video")}).dump();
    struct Case {
        const char* name;
        std::string workspaceUid;
        std::string body;
        long status;
    };
    // An unknown workspace uid must answer 403 like a foreign one, so the two cannot be told
    // apart. A body one byte over 1 MiB gets 413. Forty nested brackets outside any metadata still
    // exceed the 32-level limit.
    for (const Case& c : std::vector<Case>{
             {"foreignWorkspace", bob.workspace.uid, valid, 403},
             {"unknownWorkspace", "00000000000000000000000000000000", valid, 403},
             {"notJson", alice.workspace.uid, "{\"type\": ", 400},
             {"pathInFileName", alice.workspace.uid,
              uploadInfo({describedFile("../x.mp4", 1, "video")}).dump(), 400},
             {"noFiles", alice.workspace.uid, uploadInfo({}).dump(), 400},
             {"bodyOver1MiB", alice.workspace.uid, std::string((1 << 20) + 1, ' '), 413},
             // Printing or freeing a value nested this deep recurses once per level.
             {"deepMetadata", alice.workspace.uid,
              R"({"type":"a","title":"","osVersion":"","appVersion":"","files":[{"filename":)"
              R"("a.mp4","filesize":1,"type":"video","metadata":{"x":)" +
                  std::string(200000, '[') + std::string(200000, ']') + "}}]}",
              400},
             {"deepElsewhere", alice.workspace.uid, std::string(40, '[') + std::string(40, ']'),
              400},
         }) {
        HttpAnswer answer = createRecording(c.workspaceUid, c.body,
                                            withSession({"Content-Type: application/json"}));
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
        // The answer is parsed without exceptions, so a non-JSON refusal fails this expectation
        // rather than aborting the test.
        EXPECT_TRUE(json::parse(answer.body, nullptr, false).contains("error")) << c.name;
    }
    // Nothing was stored for any of them.
    EXPECT_TRUE(service.service().context().store.recordingsOf(alice.record.id).empty());
}

}  // namespace
}  // namespace mws::test
