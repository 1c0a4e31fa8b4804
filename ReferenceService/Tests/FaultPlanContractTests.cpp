/*
 * Drives a running TestService over HTTP to check that a fault plan set through setFaults changes
 * real answers. The faults cover statuses, headers, bodies, fields removed from normal answers,
 * dropped connections, stalls, and upload faults aimed at one chunk of one file. Each test signs a
 * user in through the fixture, installs a plan, then sends requests with curl and checks what
 * comes back. Rules for the same endpoint fire in list order, each until its times run out, and
 * after that normal answers return.
 */
#include <gtest/gtest.h>

#include "ReferenceService/Core/Security/Sha256.h"
#include "ReferenceService/Core/Upload/ChunkRules.h"
#include "ReferenceService/Tests/Support/TestService.h"

namespace mws::test {
namespace {

using nlohmann::json;

constexpr std::size_t C = ChunkRules::maxChunkBytes;

// Members are initialized in declaration order, and each one uses those above it: the service,
// then the user, the session, the client, and the cookie header made from the session.
class FaultPlanContractTest : public testing::Test {
protected:
    TestService service{TestService::Options{true, "marlowind://auth/callback"}};
    TestUser alice = service.addUser("alice@example.com");
    std::string session = service.signIn(alice);
    CurlClient curl = service.client();
    std::vector<std::string> cookie = {CurlClient::cookieHeader(session)};

    HttpAnswer me() { return curl.get(service.url("/api/auth/session/me"), cookie); }
    HttpAnswer workspaces() { return curl.get(service.url("/api/workspace/recorder"), cookie); }
};

TEST_F(FaultPlanContractTest, StatusesHeadersAndBodiesReplaceTheAnswer) {
    // Rules for one endpoint are used in list order. me answers 500, then 402, then an empty body,
    // then 404 with a text body. workspaces answers 429 with a header, then a malformed body.
    service.setFaults(json::parse(R"([
        {"endpoint": "me", "status": 500, "times": 1},
        {"endpoint": "workspaces", "status": 429, "headers": {"Retry-After": "2"}, "times": 1},
        {"endpoint": "me", "status": 402, "times": 1},
        {"endpoint": "me", "body": "empty", "times": 1},
        {"endpoint": "workspaces", "body": "malformed", "times": 1},
        {"endpoint": "me", "status": 404, "body": "gone", "times": 1}
    ])"));
    EXPECT_EQ(me().status, 500);
    HttpAnswer limited = workspaces();
    EXPECT_EQ(limited.status, 429);
    // The header is looked up by a lower-case name while the rule sets "Retry-After", so the
    // lookup ignores case.
    EXPECT_EQ(limited.header("retry-after"), "2");
    EXPECT_EQ(me().status, 402);
    HttpAnswer empty = me();
    // A rule that sets only a body keeps the 200 status.
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");
    HttpAnswer malformed = workspaces();
    EXPECT_EQ(malformed.status, 200);
    EXPECT_EQ(malformed.body, "{\"broken");
    HttpAnswer text = me();
    EXPECT_EQ(text.status, 404);
    EXPECT_EQ(text.body, "gone");
    // Every rule has fired its one time: normal answers again.
    EXPECT_EQ(me().status, 200);
    EXPECT_EQ(workspaces().status, 200);
}

TEST_F(FaultPlanContractTest, AMissingFieldIsTakenOutOfTheNormalAnswer) {
    // With apply after, the service builds its normal answer and the named field is removed from
    // it. With no times set, each rule applies on every request.
    service.setFaults(json::parse(R"([
        {"endpoint": "create-recording", "body": "missing-field", "field": "uid", "apply": "after"},
        {"endpoint": "workspaces", "body": "missing-field", "field": "name", "apply": "after"},
        {"endpoint": "me", "body": "missing-field", "field": "email", "apply": "after"}
    ])"));
    HttpAnswer created = curl.post(
        service.url("/api/workspace/" + alice.workspace.uid + "/recorder/create-recording"),
        uploadInfo({describedFile("a.png", 1, "screenshot")}).dump(), cookie);
    ASSERT_EQ(created.status, 200);
    json answer = json::parse(created.body);
    EXPECT_FALSE(answer.contains("uid"));
    EXPECT_TRUE(answer.contains("uploads"));
    json list = json::parse(workspaces().body);
    ASSERT_EQ(list.size(), 1u);
    // The single workspace entry keeps only uid once name is removed.
    EXPECT_EQ(list[0], (json{{"uid", alice.workspace.uid}}));
    json user = json::parse(me().body);
    EXPECT_FALSE(user.contains("email"));
    EXPECT_TRUE(user.contains("uid"));
}

TEST_F(FaultPlanContractTest, UploadFaultsHitTheChosenChunkAndFile) {
    // 2C + 10 bytes make three chunks: 0 to C-1, C to 2C-1, and a 10-byte last chunk starting at
    // 2C.
    std::string bytes = patternBytes(2 * C + 10);
    CreatedRecording recording =
        service.createRecording(session, alice.workspace.uid,
                                uploadInfo({describedFile("capture.mp4", 2 * C + 10, "video"),
                                            describedFile("audio.m4a", 20, "audio")}));
    // Chunk 1 is refused three times. The chunk 0 rule applies after, so that chunk is stored but
    // the 308 answer's Range header is replaced.
    service.setFaults(json::parse(R"([
        {"endpoint": "upload", "filename": "capture.mp4", "chunk": 1, "status": 400, "times": 3},
        {"endpoint": "upload", "filename": "capture.mp4", "chunk": 0, "status": 308,
         "range": "bytes=0-99", "apply": "after"}
    ])"));
    const std::string& url = recording.uploadUrls.at("capture.mp4");
    auto put = [&](std::size_t first) {
        // The last chunk is shorter than C. For first = 2C, count is 10 and the header covers 2C
        // to 2C + 9 out of 2C + 10.
        std::size_t count = std::min(C, bytes.size() - first);
        return curl.put(url, bytes.substr(first, count),
                        {"Content-Range: bytes " + std::to_string(first) + "-" +
                         std::to_string(first + count - 1) + "/" + std::to_string(bytes.size())});
    };
    HttpAnswer first = put(0);
    EXPECT_EQ(first.status, 308);
    EXPECT_EQ(first.header("range"), "bytes=0-99");  // altered, though all of it was stored
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(put(C).status, 400) << attempt;  // dropped, like a failing server
    }
    EXPECT_EQ(put(C).status, 308);  // the fourth try of the chunk goes through
    EXPECT_EQ(put(2 * C).status, 200);
    // The stored file hashes the same as the bytes sent, so none of the faults changed what was
    // kept.
    EXPECT_EQ(Sha256::hexOfFile(service.storedFile(recording.uid, "capture.mp4")),
              Sha256::hex(bytes));
    EXPECT_EQ(curl.put(recording.uploadUrls.at("audio.m4a"), patternBytes(20),
                       {"Content-Range: bytes 0-19/20"})
                  .status,
              200);  // the other file is untouched by the plan
}

TEST_F(FaultPlanContractTest, SkipLetsTheFirstRequestsThrough) {
    // With no times set, the rule fires on every request once the two skipped ones have passed.
    service.setFaults(json::parse(R"([{"endpoint": "me", "skip": 2, "status": 503}])"));
    EXPECT_EQ(me().status, 200);
    EXPECT_EQ(me().status, 200);
    EXPECT_EQ(me().status, 503);
    EXPECT_EQ(me().status, 503);
}

TEST_F(FaultPlanContractTest, ADroppedConnectionCutsTheBodyShort) {
    // The first rule cuts the normal workspaces answer after 5 body bytes, once. The second drops
    // the logout answer before any body byte, on every request.
    service.setFaults(json::parse(R"([
        {"endpoint": "workspaces", "dropAfterBytes": 5, "apply": "after", "times": 1},
        {"endpoint": "logout", "dropAfterBytes": 0}
    ])"));
    HttpAnswer cut = workspaces();
    // curl reports a body shorter than announced as CURLE_PARTIAL_FILE.
    EXPECT_EQ(cut.error, CURLE_PARTIAL_FILE);
    EXPECT_EQ(cut.body.size(), 5u);
    CurlClient fresh = service.client();
    HttpAnswer logout = fresh.post(service.url("/api/auth/session/logout"), "", cookie);
    EXPECT_EQ(logout.error, CURLE_PARTIAL_FILE);
    EXPECT_EQ(logout.body, "");
}

TEST_F(FaultPlanContractTest, AStalledAnswerOutlastsTheClientsPatience) {
    // The 20-second stall far exceeds the client's 500 ms timeout.
    service.setFaults(json::parse(R"([{"endpoint": "me", "stallMs": 20000, "times": 1}])"));
    CurlClient impatient = service.client();
    impatient.setTimeoutMs(500);
    HttpAnswer stalled = impatient.get(service.url("/api/auth/session/me"), cookie);
    EXPECT_EQ(stalled.error, CURLE_OPERATION_TIMEDOUT);
    // Stopping the service (at the end of the test) ends the stall rather than waiting it out.
}

TEST_F(FaultPlanContractTest, SignInAndEditorPagesCanFailToo) {
    service.setFaults(json::parse(R"([
        {"endpoint": "login", "status": 500, "body": "sign-in is down"},
        {"endpoint": "editor", "status": 503}
    ])"));
    HttpAnswer login = curl.post(service.url("/auth/login"),
                                 "email=alice@example.com&password=secret-password&action=recorder",
                                 {"Content-Type: application/x-www-form-urlencoded"});
    EXPECT_EQ(login.status, 500);
    EXPECT_EQ(login.body, "sign-in is down");
    // The failed sign-in carries no Location header, so there is no redirect.
    EXPECT_FALSE(login.header("location"));
    EXPECT_EQ(curl.get(service.url("/go/open-recording/a/b"), cookie).status, 503);
}

TEST_F(FaultPlanContractTest, ABrokenPlanScriptsNothing) {
    // teapot is not a known endpoint, so the whole plan is rejected.
    service.setFaults(json::parse(R"([{"endpoint": "teapot", "status": 418}])"));
    // A rejected plan scripts nothing. Requests get normal answers, and the reason, naming rule 0,
    // goes to the log.
    EXPECT_EQ(me().status, 200);
    EXPECT_TRUE(service.waitForLog("the fault plan is not used: fault 0: unknown \"endpoint\""));
}

}  // namespace
}  // namespace mws::test
