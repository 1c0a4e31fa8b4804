#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ReferenceService/Tests/Support/TestService.h"

namespace mws::test {
namespace {

using nlohmann::json;

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class SecurityContractTest : public testing::Test {
protected:
    TestService service;
    TestUser alice = service.addUser("alice@example.com");
    TestUser bob = service.addUser("bob@example.com");
    CurlClient curl = service.client();
};

TEST_F(SecurityContractTest, TheSessionCookieIsHttpOnlySecureAndSameSite) {
    HttpAnswer answer =
        curl.post(service.url("/auth/login"), "email=alice%40example.com&password=secret-password",
                  {"Content-Type: application/x-www-form-urlencoded"});
    ASSERT_EQ(answer.status, 303);
    std::optional<std::string> cookie = answer.header("set-cookie");
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->rfind("mw.sid=", 0), 0u);
    for (const char* attribute : {"; HttpOnly", "; Secure", "; SameSite=Lax", "; Path=/"}) {
        EXPECT_NE(cookie->find(attribute), std::string::npos) << attribute;
    }
}

TEST_F(SecurityContractTest, WrongCredentialsGiveNoSession) {
    for (const char* form : {"email=alice%40example.com&password=wrong",
                             "email=nobody%40example.com&password=secret-password",
                             "email=alice%40example.com&password="}) {
        HttpAnswer answer =
            curl.post(service.url("/auth/login"), std::string(form) + "&action=recorder",
                      {"Content-Type: application/x-www-form-urlencoded"});
        EXPECT_EQ(answer.status, 401) << form;
        EXPECT_FALSE(answer.header("set-cookie")) << form;
        EXPECT_FALSE(answer.header("location")) << form;
        EXPECT_NE(answer.body.find("Wrong e-mail or password."), std::string::npos);
    }
}

TEST_F(SecurityContractTest, AUserReachesOnlyHisOwnWorkspaces) {
    std::string aliceSession = service.signIn(alice);
    std::string bobSession = service.signIn(bob);
    CreatedRecording recording = service.createRecording(
        aliceSession, alice.workspace.uid, uploadInfo({describedFile("a.png", 0, "screenshot")}));
    std::vector<std::string> asBob = {CurlClient::cookieHeader(bobSession)};
    const std::string ids = alice.workspace.uid + "/" + recording.uid;
    EXPECT_EQ(curl.post(service.url("/api/workspace/" + alice.workspace.uid +
                                    "/recorder/create-recording"),
                        uploadInfo({describedFile("b.png", 1, "screenshot")}).dump(), asBob)
                  .status,
              403);
    EXPECT_EQ(curl.get(service.url("/go/open-recording/" + ids), asBob).status, 403);
    EXPECT_EQ(curl.get(service.url("/api/workspace/" + alice.workspace.uid + "/recordings/" +
                                   recording.uid),
                       asBob)
                  .status,
              403);
    EXPECT_EQ(curl.get(service.url("/files/" + ids + "/a.png"), asBob).status, 403);
    // Bob's own workspace uid with Alice's recording: not found there.
    EXPECT_EQ(curl.get(service.url("/go/open-recording/" + bob.workspace.uid + "/" + recording.uid),
                       asBob)
                  .status,
              404);
    // Once Alice shares the workspace, Bob gets in.
    service.service().context().store.grantWorkspace(bob.record.id, alice.workspace.id, "member");
    EXPECT_EQ(curl.get(service.url("/go/open-recording/" + ids), asBob).status, 200);
}

TEST_F(SecurityContractTest, SessionIdsAndUploadTokensAreNeverLoggedNorStoredInTheClear) {
    std::string session = service.signIn(alice);
    CreatedRecording recording = service.createRecording(
        session, alice.workspace.uid, uploadInfo({describedFile("a.png", 3, "screenshot")}));
    const std::string& url = recording.uploadUrls.at("a.png");
    std::string token = url.substr(url.rfind('/') + 1);
    ASSERT_EQ(curl.put(url, "abc", {"Content-Range: bytes 0-2/3"}).status, 200);
    ASSERT_EQ(curl.put(url + "x", "abc", {"Content-Range: bytes 0-2/3"}).status, 404);
    ASSERT_EQ(
        curl.post(service.url("/api/auth/session/logout"), "", {CurlClient::cookieHeader(session)})
            .status,
        200);
    ASSERT_TRUE(service.waitForLog("POST /api/auth/session/logout 200"));

    std::vector<std::string> messages = service.log().messages();
    ASSERT_FALSE(messages.empty());
    bool loggedUpload = false;
    for (const std::string& message : messages) {
        EXPECT_EQ(message.find(session), std::string::npos) << message;
        EXPECT_EQ(message.find(token), std::string::npos) << message;
        loggedUpload = loggedUpload || message.find("PUT /api/upload/" + recording.uid) == 0;
    }
    EXPECT_TRUE(loggedUpload);
    for (const char* file : {"marlowind-service.sqlite3", "marlowind-service.sqlite3-wal"}) {
        std::string bytes = contentsOf(service.dataDirectory() / "data" / file);
        EXPECT_EQ(bytes.find(session), std::string::npos) << file;
        EXPECT_EQ(bytes.find(token), std::string::npos) << file;
    }
}

TEST_F(SecurityContractTest, CertificateChecksStayOnAndPassOnlyWithTheServicesCa) {
    CurlClient systemTrust(std::nullopt);
    HttpAnswer untrusted = systemTrust.get(service.url("/auth/login"));
    EXPECT_EQ(untrusted.error, CURLE_PEER_FAILED_VERIFICATION);
    std::string port = std::to_string(service.service().port());
    EXPECT_EQ(curl.get("https://127.0.0.1:" + port + "/auth/login").status, 200);
    EXPECT_EQ(curl.get("https://localhost:" + port + "/auth/login").status, 200);
}

TEST_F(SecurityContractTest, RequestBodiesAreBounded) {
    HttpAnswer bigForm =
        curl.post(service.url("/auth/login"), "email=a&password=" + std::string(20000, 'x'),
                  {"Content-Type: application/x-www-form-urlencoded"});
    EXPECT_EQ(bigForm.status, 413);
    HttpAnswer bigLogout =
        curl.post(service.url("/api/auth/session/logout"), std::string((1 << 20) + 10, 'x'));
    EXPECT_EQ(bigLogout.status, 413);
    std::string longPathText(9001, 'a');
    longPathText.front() = '/';
    HttpAnswer longPath = curl.get(service.url(longPathText));
    EXPECT_EQ(longPath.status, 414);
}

TEST_F(SecurityContractTest, PagesAndAnswersCarryProtectiveHeaders) {
    HttpAnswer page = curl.get(service.url("/auth/login?action=recorder"));
    EXPECT_EQ(page.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(page.header("x-frame-options"), "DENY");
    EXPECT_EQ(page.header("referrer-policy"), "no-referrer");
    ASSERT_TRUE(page.header("content-security-policy"));
    EXPECT_NE(page.header("content-security-policy")->find("script-src 'self'"), std::string::npos);
    HttpAnswer api = curl.get(service.url("/api/auth/session/me"));
    EXPECT_EQ(api.header("cache-control"), "no-store");
}

}  // namespace
}  // namespace mws::test
