/*
 * Checks the service's security promises end to end: cookie attributes, sign-in refusals and rate
 * limits, workspace isolation, and secrets kept out of logs and the database. It also covers
 * certificate checks, limits on request size and speed, per-user storage limits and protective
 * headers. Most tests use the SecurityContractTest fixture, which starts a fresh TestService with
 * two users and a client; the others build a service with their own options. Well-formed requests
 * go through CurlClient. RawTlsConnection carries the bytes that a normal HTTP client would not
 * send, such as conflicting headers or a request that never ends.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ReferenceService/Tests/Support/RawTlsConnection.h"
#include "ReferenceService/Tests/Support/TestService.h"
#include "Tests/Support/Waiting.h"

namespace mws::test {
namespace {

using nlohmann::json;

// Reads a whole file as bytes. A file that cannot be opened yields an empty string, so the checks
// that use this pass both for an absent file and for an empty one.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Members are built in declaration order, so service must come first: alice and bob are added
// through it and curl is made from it. Each test gets new ones.
class SecurityContractTest : public testing::Test {
protected:
    TestService service;
    TestUser alice = service.addUser("alice@example.com");
    TestUser bob = service.addUser("bob@example.com");
    CurlClient curl = service.client();
};

TEST_F(SecurityContractTest, TheSessionCookieIsHttpOnlySecureAndSameSite) {
    HttpAnswer answer =
        postSignInForm(curl, service.url(""), "email=alice%40example.com&password=secret-password");
    ASSERT_EQ(answer.status, 303);
    std::optional<std::string> cookie = answer.header("set-cookie");
    ASSERT_TRUE(cookie);
    // The session cookie must be the one the header names first, and it must carry each attribute
    // below.
    EXPECT_EQ(cookie->rfind("mw.sid=", 0), 0u);
    for (const char* attribute : {"; HttpOnly", "; Secure", "; SameSite=Lax", "; Path=/"}) {
        EXPECT_NE(cookie->find(attribute), std::string::npos) << attribute;
    }
}

TEST_F(SecurityContractTest, WrongCredentialsGiveNoSession) {
    // A wrong password, an unknown address and an empty password must look the same: 401, the same
    // message and no redirect.
    for (const char* form : {"email=alice%40example.com&password=wrong",
                             "email=nobody%40example.com&password=secret-password",
                             "email=alice%40example.com&password="}) {
        HttpAnswer answer =
            postSignInForm(curl, service.url(""), std::string(form) + "&action=recorder");
        EXPECT_EQ(answer.status, 401) << form;
        // Only the fresh form's token, no session.
        EXPECT_EQ(answer.header("set-cookie").value_or("").rfind("mw.csrf=", 0), 0u) << form;
        EXPECT_FALSE(answer.header("location")) << form;
        EXPECT_NE(answer.body.find("Wrong e-mail or password."), std::string::npos);
    }
}

// Another site makes the visitor's browser post the form (signing the visitor in to the
// attacker's account, or trying passwords from many browsers).
TEST_F(SecurityContractTest, ASignInFormNotShownByThisServiceIsRefused) {
    // The accepted post at the end names this port in its Origin.
    const std::string port = std::to_string(service.service().port());
    const std::string fields = "email=alice%40example.com&password=secret-password&action=recorder";
    const std::string form = "Content-Type: application/x-www-form-urlencoded";
    struct Case {
        const char* name;
        std::function<HttpAnswer()> post;
    };
    // The first four cases break the token pair: a csrf field that must match a mw.csrf cookie and
    // must not be empty. The last three post through postSignInForm, and they differ from the
    // accepted post at the end only in their Origin header.
    const Case cases[] = {
        {"no token", [&] { return curl.post(service.url("/auth/login"), fields, {form}); }},
        {"a field without its cookie",
         [&] { return curl.post(service.url("/auth/login"), fields + "&csrf=abc", {form}); }},
        {"a cookie and a field that differ",
         [&] {
             return curl.post(service.url("/auth/login"), fields + "&csrf=abc",
                              {form, "Cookie: mw.csrf=abd"});
         }},
        {"an empty token",
         [&] {
             return curl.post(service.url("/auth/login"),
                              fields + "&csrf=", {form, "Cookie: mw.csrf="});
         }},
        {"another site's origin",
         [&] {
             return postSignInForm(curl, service.url(""), fields, {"Origin: https://evil.example"});
         }},
        {"this host on another port",
         [&] {
             return postSignInForm(curl, service.url(""), fields, {"Origin: https://localhost:1"});
         }},
        {"an opaque origin",
         [&] { return postSignInForm(curl, service.url(""), fields, {"Origin: null"}); }},
    };
    for (const Case& item : cases) {
        const HttpAnswer answer = item.post();
        // Every refusal is 403, with no redirect and no session cookie.
        EXPECT_EQ(answer.status, 403) << item.name;
        EXPECT_FALSE(answer.header("location")) << item.name;
        EXPECT_EQ(answer.header("set-cookie").value_or("").find("mw.sid="), std::string::npos)
            << item.name;
    }
    // The service's own form, from its own origin, goes through.
    EXPECT_EQ(
        postSignInForm(curl, service.url(""), fields, {"Origin: https://localhost:" + port}).status,
        303);
}

TEST_F(SecurityContractTest, FailedSignInsAreLimitedPerAccountAndPerAddress) {
    // Five wrong passwords for alice, each still answered 401.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_EQ(
            postSignInForm(curl, service.url(""),
                           "email=alice%40example.com&password=guess" + std::to_string(attempt))
                .status,
            401)
            << attempt;
    }
    // Even the right password is not looked at now, in any letter case of the address.
    const HttpAnswer limited =
        postSignInForm(curl, service.url(""), "email=Alice%40Example.com&password=secret-password");
    // The limit answers 429, with its own message and without a redirect.
    EXPECT_EQ(limited.status, 429);
    EXPECT_NE(limited.body.find("Too many failed sign-ins."), std::string::npos);
    EXPECT_FALSE(limited.header("location"));
    // Another account is not held up by alice's failures...
    EXPECT_EQ(
        postSignInForm(curl, service.url(""), "email=bob%40example.com&password=secret-password")
            .status,
        303);
    // ...until this address has failed 20 times in all.
    for (int attempt = 1; attempt <= 15; ++attempt) {
        // A new address each time keeps every account under its own limit, so only this client's
        // address count grows: 5 failures for alice plus these 15 make 20.
        const std::string email = "nobody" + std::to_string(attempt) + "%40example.com";
        EXPECT_EQ(postSignInForm(curl, service.url(""), "email=" + email + "&password=x").status,
                  401)
            << attempt;
    }
    // Bob's right password now gets 429, so the address limit, unlike the account one, holds for
    // every account.
    EXPECT_EQ(
        postSignInForm(curl, service.url(""), "email=bob%40example.com&password=secret-password")
            .status,
        429);
}

TEST_F(SecurityContractTest, AUserReachesOnlyHisOwnWorkspaces) {
    std::string aliceSession = service.signIn(alice);
    std::string bobSession = service.signIn(bob);
    CreatedRecording recording = service.createRecording(
        aliceSession, alice.workspace.uid, uploadInfo({describedFile("a.png", 0, "screenshot")}));
    // Each request below sends Bob's own valid session; only the workspace is someone else's.
    std::vector<std::string> asBob = {CurlClient::cookieHeader(bobSession)};
    const std::string ids = alice.workspace.uid + "/" + recording.uid;
    // Creating a recording, the editor page, the recording API and the stored file all answer Bob
    // with 403.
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
    // The grant is written straight to the store, and Bob's existing session sees it at once, so
    // access is checked on each request and not fixed at sign-in.
    EXPECT_EQ(curl.get(service.url("/go/open-recording/" + ids), asBob).status, 200);
}

TEST_F(SecurityContractTest, SessionIdsAndUploadTokensAreNeverLoggedNorStoredInTheClear) {
    std::string session = service.signIn(alice);
    CreatedRecording recording = service.createRecording(
        session, alice.workspace.uid, uploadInfo({describedFile("a.png", 3, "screenshot")}));
    // The upload token is the last path segment of the upload URL.
    const std::string& url = recording.uploadUrls.at("a.png");
    std::string token = url.substr(url.rfind('/') + 1);
    // The 3-byte file is uploaded whole, so an upload line gets logged; a URL with one extra
    // character after the token is unknown.
    ASSERT_EQ(curl.put(url, "abc", {"Content-Range: bytes 0-2/3"}).status, 200);
    ASSERT_EQ(curl.put(url + "x", "abc", {"Content-Range: bytes 0-2/3"}).status, 404);
    ASSERT_EQ(
        curl.post(service.url("/api/auth/session/logout"), "", {CurlClient::cookieHeader(session)})
            .status,
        200);
    // Logout is the last request, so waiting for its line means the scan below runs on a log that
    // holds the earlier lines too.
    ASSERT_TRUE(service.waitForLog("POST /api/auth/session/logout 200"));

    std::vector<std::string> messages = service.log().messages();
    ASSERT_FALSE(messages.empty());
    bool loggedUpload = false;
    for (const std::string& message : messages) {
        EXPECT_EQ(message.find(session), std::string::npos) << message;
        EXPECT_EQ(message.find(token), std::string::npos) << message;
        // An upload line must exist, so the token checks above ran on a logged upload and not on
        // an empty log.
        loggedUpload = loggedUpload || message.find("PUT /api/upload/" + recording.uid) == 0;
    }
    EXPECT_TRUE(loggedUpload);
    // The SQLite database and its write-ahead log are searched as raw bytes; a -wal file that is
    // not there reads as empty and passes.
    for (const char* file : {"marlowind-service.sqlite3", "marlowind-service.sqlite3-wal"}) {
        std::string bytes = contentsOf(service.dataDirectory() / "data" / file);
        EXPECT_EQ(bytes.find(session), std::string::npos) << file;
        EXPECT_EQ(bytes.find(token), std::string::npos) << file;
    }
}

TEST_F(SecurityContractTest, CertificateChecksStayOnAndPassOnlyWithTheServicesCa) {
    // Without the service's CA file the client relies on the system's trust alone, and the
    // certificate check must fail there.
    CurlClient systemTrust(std::nullopt);
    HttpAnswer untrusted = systemTrust.get(service.url("/auth/login"));
    EXPECT_EQ(untrusted.error, CURLE_PEER_FAILED_VERIFICATION);
    std::string port = std::to_string(service.service().port());
    // With the CA, both the IP address and the name localhost are accepted.
    EXPECT_EQ(curl.get("https://127.0.0.1:" + port + "/auth/login").status, 200);
    EXPECT_EQ(curl.get("https://localhost:" + port + "/auth/login").status, 200);
}

TEST_F(SecurityContractTest, RequestBodiesAreBounded) {
    // A form of about 20 KB, a logout body just over 1 MiB (1048586 bytes) and a path of 9001
    // characters each go past their limit; the bodies give 413 and the path gives 414.
    HttpAnswer bigForm =
        postSignInForm(curl, service.url(""), "email=a&password=" + std::string(20000, 'x'));
    EXPECT_EQ(bigForm.status, 413);
    HttpAnswer bigLogout =
        curl.post(service.url("/api/auth/session/logout"), std::string((1 << 20) + 10, 'x'));
    EXPECT_EQ(bigLogout.status, 413);
    std::string longPathText(9001, 'a');
    longPathText.front() = '/';
    HttpAnswer longPath = curl.get(service.url(longPathText));
    EXPECT_EQ(longPath.status, 414);
}

// Bodies the HTTP library would read without any limit before a handler runs: chunked ones and
// ones without a length. They are refused from the headers alone and the connection closed.
TEST_F(SecurityContractTest, BodiesWithoutOnePlainLengthAreRefusedUnread) {
    const std::string session = service.signIn(alice);
    CreatedRecording recording = service.createRecording(
        session, alice.workspace.uid,
        {{"type", "productHowTo"},
         {"title", "t"},
         {"osVersion", "1"},
         {"appVersion", "1"},
         {"files", {{{"filename", "a.bin"}, {"filesize", 10}, {"type", "video"}}}}});
    const std::string uploadUrl = recording.uploadUrls.at("a.bin");
    const std::string uploadPath = uploadUrl.substr(uploadUrl.find("/api/upload/"));
    // Raw requests need the session cookie as a header line of their own.
    const std::string cookie = "Cookie: mw.sid=" + session + "\r\n";
    struct Case {
        const char* name;
        std::string head;
        const char* status;
    };
    // Chunked bodies and bodies without a length get 411, even with the header in lower case or
    // with a Content-Length beside it. Two lengths and a length that does not fit in 64 bits get
    // 413. So does an upload chunk of 8388609 bytes, one more than 8 MiB (8 × 1048576 = 8388608).
    const Case cases[] = {
        {"chunked sign-in form",
         "POST /auth/login HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n",
         "HTTP/1.1 411"},
        {"chunked create-recording in other letter case",
         "POST /api/workspace/" + alice.workspace.uid +
             "/recorder/create-recording HTTP/1.1\r\nHost: localhost\r\n" + cookie +
             "transfer-encoding: Chunked\r\n",
         "HTTP/1.1 411"},
        {"chunked chunk with a length as well",
         "PUT " + uploadPath +
             " HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: Chunked\r\nContent-Length: "
             "10\r\nContent-Range: bytes 0-9/10\r\n",
         "HTTP/1.1 411"},
        {"a logout without a length",
         "POST /api/auth/session/logout HTTP/1.1\r\nHost: localhost\r\n" + cookie, "HTTP/1.1 411"},
        {"a chunk without a length",
         "PUT " + uploadPath + " HTTP/1.1\r\nHost: localhost\r\nContent-Range: bytes 0-9/10\r\n",
         "HTTP/1.1 411"},
        {"two lengths",
         "POST /auth/login HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\nContent-Length: "
         "500000000\r\n",
         "HTTP/1.1 413"},
        {"a length past 64 bits",
         "POST /auth/login HTTP/1.1\r\nHost: localhost\r\nContent-Length: "
         "99999999999999999999999\r\n",
         "HTTP/1.1 413"},
        {"a chunk longer than 8 MiB",
         "PUT " + uploadPath +
             " HTTP/1.1\r\nHost: localhost\r\nContent-Length: 8388609\r\nContent-Range: bytes "
             "0-8388608/10\r\n",
         "HTTP/1.1 413"},
    };
    for (const Case& item : cases) {
        // Each case gets a new connection, because each refusal closes it.
        RawTlsConnection connection(service.caFile(), service.service().port());
        // The headers and the start of a body that would go on and on.
        connection.send(item.head + "\r\n" + "5\r\nhello\r\n");
        // The status must be on the first line, followed by Connection: close, and the service
        // must then shut the socket.
        const std::string answer = connection.readAnswer();
        EXPECT_EQ(answer.rfind(item.status, 0), 0u) << item.name << ": " << answer;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << item.name;
        EXPECT_TRUE(connection.isClosedByService()) << item.name;
    }
    // None of the refused bodies reached the upload, so the 10-byte file holds no data.
    EXPECT_EQ(contentsOf(service.storedFile(recording.uid, "a.bin")), "");
}

// A client that sends its request a few bytes at a time, each within the per-read time-out,
// would hold a worker for ever; enough of them would hold every worker.
TEST(SlowClientTests, ARequestThatTricklesInPastItsDeadlineIsCutOff) {
    // Without this, a write after the service hangs up would raise SIGPIPE and end the test
    // process instead of failing that one write.
    std::signal(SIGPIPE, SIG_IGN);  // writing to a connection the service closed
    TestService service({false, "marlowind://auth/callback", 2});
    struct Case {
        const char* name;
        std::string start;
    };
    // Headers that never end, and a body that stays short of its declared 1000 bytes.
    const Case cases[] = {
        {"headers", "GET /auth/login HTTP/1.1\r\nHost: localhost\r\n"},
        {"a body",
         "POST /auth/login HTTP/1.1\r\nHost: localhost\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nContent-Length: 1000\r\n\r\nemail="},
    };
    for (const Case& item : cases) {
        RawTlsConnection connection(service.caFile(), service.service().port());
        connection.send(item.start);
        // One byte every 100 ms, until the service hangs up (or 20 s have gone by).
        const bool cutOff = testsupport::waitFor(
            [&] {
                try {
                    // In the header case the bytes extend an unfinished header line, which no CRLF
                    // ever ends.
                    connection.send(item.name == std::string("headers") ? "X" : "a");
                } catch (const std::runtime_error&) {
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return false;
            },
            20.0);
        EXPECT_TRUE(cutOff) << item.name;
    }
    // A request that comes at once is answered as always.
    CurlClient curl = service.client();
    // The cut-off connections have not left the service unable to answer.
    EXPECT_EQ(curl.get(service.url("/auth/login")).status, 200);
}

// One user filling the service's disk for everybody.
TEST(StorageLimitTests, AUsersRecordingsAndDeclaredBytesAreBounded) {
    TestService::Options options;
    options.maxRecordingsPerUser = 2;
    options.maxDeclaredBytesPerUser = 100;
    TestService service(options);
    TestUser alice = service.addUser("alice@example.com");
    TestUser bob = service.addUser("bob@example.com");
    const std::string aliceSession = service.signIn(alice);
    CurlClient curl = service.client();
    // Creates a recording with one video file of the given size and returns only the status.
    const auto create = [&](const TestUser& user, const std::string& session, std::int64_t bytes) {
        return curl
            .post(
                service.url("/api/workspace/" + user.workspace.uid + "/recorder/create-recording"),
                uploadInfo({describedFile("capture.mp4", bytes, "video")}).dump(),
                {"Content-Type: application/json", CurlClient::cookieHeader(session)})
            .status;
    };
    // 60 declared bytes and one recording so far.
    EXPECT_EQ(create(alice, aliceSession, 60), 200);
    EXPECT_EQ(create(alice, aliceSession, 41), 507) << "61 + 41 bytes are more than 100";
    // 60 + 40 = 100 is allowed, so a user may reach the limit exactly, and the refused 41 bytes
    // were not counted.
    EXPECT_EQ(create(alice, aliceSession, 40), 200);
    // With two recordings already, even an empty one is refused with 507.
    EXPECT_EQ(create(alice, aliceSession, 0), 507) << "a third recording";
    // Bob's 100 bytes count only against his own limit.
    EXPECT_EQ(create(bob, service.signIn(bob), 100), 200) << "another user has his own share";
}

TEST(StorageLimitTests, AChunkTheDiskCannotHoldIsRefused) {
    TestService::Options options;
    // Half the largest 64-bit value is far more free space than any disk has, so every chunk is
    // refused.
    options.minFreeDiskBytes = std::numeric_limits<std::uint64_t>::max() / 2;
    TestService service(options);
    TestUser alice = service.addUser("alice@example.com");
    CreatedRecording recording =
        service.createRecording(service.signIn(alice), alice.workspace.uid,
                                uploadInfo({describedFile("capture.mp4", 10, "video")}));
    CurlClient curl = service.client();
    HttpAnswer answer = curl.put(recording.uploadUrls.at("capture.mp4"), "0123456789",
                                 {"Content-Range: bytes 0-9/10"});
    EXPECT_EQ(answer.status, 507) << answer.body;
    // The refused chunk left nothing stored.
    EXPECT_EQ(contentsOf(service.storedFile(recording.uid, "capture.mp4")), "");
}

TEST_F(SecurityContractTest, PagesAndAnswersCarryProtectiveHeaders) {
    HttpAnswer page = curl.get(service.url("/auth/login?action=recorder"));
    // The sign-in page forbids content sniffing and framing.
    EXPECT_EQ(page.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(page.header("x-frame-options"), "DENY");
    // The sign-in form's post must name its origin to this site (no-referrer sends "null").
    EXPECT_EQ(page.header("referrer-policy"), "same-origin");
    ASSERT_TRUE(page.header("content-security-policy"));
    // Scripts may come only from this origin.
    EXPECT_NE(page.header("content-security-policy")->find("script-src 'self'"), std::string::npos);
    HttpAnswer api = curl.get(service.url("/api/auth/session/me"));
    // API answers are not cached and send no referrer, unlike the pages.
    EXPECT_EQ(api.header("cache-control"), "no-store");
    EXPECT_EQ(api.header("referrer-policy"), "no-referrer");
}

}  // namespace
}  // namespace mws::test
