// The session service on a scripted transport: every outcome of `me` and `logout`, the
// listener, and the cookie each request carries.

#include <gtest/gtest.h>

#include <sstream>

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Session/AuthorizationService.h"
#include "Marlowind/Service/Tests/Support/FakeHttpSession.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"
#include "Marlowind/Service/Tests/Support/TestNames.h"

namespace mw {
namespace {

using test::FakeHttpSession;

// A complete user body that decodes; the "missing field" case below shows that a body with only
// "email" gives a decode error instead.
const char* const kUserJson =
    R"({"email":"demo@marlowind.local","currentWorkspaceRole":"owner",)"
    R"("currentWorkspaceUid":"w1","isOnboardingCompleted":true,"uid":"u1",)"
    R"("isEmailVerified":true,"firstName":"Demo","lastName":"User"})";

// Every test runs the service on the fake transport, with the virtual loop delivering answers. The
// keychain is kept over an in-memory store, and anything it prints goes to `out`. The listener
// appends each user it is told about to `heard`, so an empty `heard` means it was never called.
class AuthorizationServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // MW_SERVER is cleared so production item names are used, and the API host is pinned so
        // the request address and cookie domain below are fixed.
        environment.set("MW_SERVER", std::nullopt);
        environment.set("MW_API_HOST", "localhost:9443");
        service->setListener(std::make_shared<AuthorizationListener>(
            [this](const std::optional<AppUserDto>& user) { heard.push_back(user); }));
    }

    // Stores a session and an empty user while MW_API_HOST is localhost:9443, so the session is
    // recorded for that host, as the overridden-host test relies on.
    void signIn() {
        keychain->setSessionId("sid-1");
        keychain->setCurrentUser(AppUserDto{});
    }

    test::ScopedEnvironment environment;
    fnd::VirtualMainLoop loop;
    std::shared_ptr<FakeHttpSession> session = std::make_shared<FakeHttpSession>(loop);
    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    std::ostringstream out;
    std::shared_ptr<KeychainManager> keychain = std::make_shared<KeychainManager>(store, out);
    std::shared_ptr<AuthorizationService> service = AuthorizationService::make(session, keychain);
    std::vector<std::optional<AppUserDto>> heard;
};

// Without a stored session the completion still runs once with no user, but no request is sent and
// the listener stays silent.
TEST_F(AuthorizationServiceTest, MeWithoutASessionSendsNothingAndTellsNoListener) {
    int completions = 0;
    service->me([&](const std::optional<AppUserDto>& user) {
        ++completions;
        EXPECT_FALSE(user);
    });
    loop.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(session->sent().empty());
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(service->hasSessionId());
}

TEST_F(AuthorizationServiceTest, MeStoresTheUserAndSendsTheScopedCookie) {
    signIn();
    session->setResponder(
        [](const HttpRequest&) { return FakeHttpSession::status(200, kUserJson); });
    std::optional<AppUserDto> received;
    service->me([&](const std::optional<AppUserDto>& user) { received = user; });
    EXPECT_FALSE(received);  // delivered on the main loop, not from inside me()
    loop.runUntilIdle();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->email, "demo@marlowind.local");
    EXPECT_EQ(keychain->currentUser(), received);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], received);

    const auto sent = session->sent();
    ASSERT_EQ(sent.size(), 1u);
    // The path comes from the service and the host from MW_API_HOST set in SetUp.
    EXPECT_EQ(sent[0].request.url.string(), "https://localhost:9443/api/auth/session/me");
    EXPECT_EQ(methodName(sent[0].request.method), "GET");
    // The session travels as a cookie through the cookie store, not as a header. The cookie's
    // domain is the host without its port, its path is the exact request path, and its secure flag
    // is set.
    EXPECT_TRUE(sent[0].request.headers.empty());
    EXPECT_EQ(sent[0].cookie, "mw.sid=sid-1");
    EXPECT_EQ(
        session->cookieStore().cookies(),
        (std::vector<HttpCookie>{{"mw.sid", "sid-1", "localhost", "/api/auth/session/me", true}}));
}

TEST_F(AuthorizationServiceTest, AnOverriddenApiHostNeverReceivesTheStoredSession) {
    signIn();  // stored for localhost:9443
    // Changes the host after signing in; the stored session must not follow it there.
    environment.set("MW_API_HOST", "collector.example:443");
    // The nested optional tells "never completed" (outer empty) apart from "completed without a
    // user" (inner empty).
    std::optional<std::optional<AppUserDto>> received;
    service->me([&](const std::optional<AppUserDto>& user) { received = user; });
    loop.runUntilIdle();
    ASSERT_TRUE(received);
    EXPECT_FALSE(*received);
    EXPECT_TRUE(session->sent().empty())
        << "the session went to " << session->sent()[0].request.url.string();
    EXPECT_TRUE(session->cookieStore().cookies().empty());
    EXPECT_EQ(keychain->sessionId(), "sid-1") << "the session stays for its own host";
}

// Maps one scripted answer to the `lastError` it must leave behind.
struct MeFailureCase {
    const char* name;
    FakeHttpSession::Answer answer;
    NetworkError error;
};

class MeFailureTest : public AuthorizationServiceTest,
                      public ::testing::WithParamInterface<MeFailureCase> {};

TEST_P(MeFailureTest, EveryFailureSignsOutAndTellsTheListener) {
    signIn();
    // GetParam is static, so the lambda can call it without capturing the fixture.
    session->setResponder([](const HttpRequest&) { return GetParam().answer; });
    int completions = 0;
    service->me([&](const std::optional<AppUserDto>& user) {
        ++completions;
        EXPECT_FALSE(user);
    });
    loop.runUntilIdle();
    EXPECT_EQ(completions, 1);
    // Every failure signs out fully: the session, its host and the user all leave the store.
    EXPECT_TRUE(store->items().empty()) << GetParam().name;
    EXPECT_EQ(heard, (std::vector<std::optional<AppUserDto>>{std::nullopt}));
    EXPECT_EQ(service->lastError(), GetParam().error);
}

// Five outcomes: 500 gives unexpected, 401 unauthorised, an empty 200 noData, a 200 with missing
// fields decode, and no connection unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeFailureTest,
    ::testing::Values(
        MeFailureCase{"500", FakeHttpSession::status(500), NetworkError::unexpected},
        MeFailureCase{"401", FakeHttpSession::status(401), NetworkError::unauthorised},
        MeFailureCase{"empty 200", FakeHttpSession::status(200), NetworkError::noData},
        MeFailureCase{"missing field", FakeHttpSession::status(200, R"({"email":"x"})"),
                      NetworkError::decode},
        MeFailureCase{"no connection", FakeHttpSession::transportFailure(), NetworkError::unknown}),
    [](const auto& paramInfo) { return test::caseName(paramInfo.index, paramInfo.param.name); });

// With no session, logout sends nothing and its completion is never called, even after 60 virtual
// seconds.
TEST_F(AuthorizationServiceTest, LogoutWithoutASessionNeverCompletes) {
    bool completed = false;
    service->logout([&](const std::optional<AppUserDto>&) { completed = true; });
    loop.advance(60);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(session->sent().empty());
}

// Logout is a POST without a body that carries the same cookie; a bare 200 counts as success and
// removes the session and the user.
TEST_F(AuthorizationServiceTest, ASuccessfulLogoutWithAnEmptyBodyRemovesBothItems) {
    signIn();
    session->setResponder([](const HttpRequest&) { return FakeHttpSession::status(200); });
    int completions = 0;
    service->logout([&](const std::optional<AppUserDto>& user) {
        ++completions;
        EXPECT_FALSE(user);
    });
    loop.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(heard, (std::vector<std::optional<AppUserDto>>{std::nullopt}));
    const auto sent = session->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(methodName(sent[0].request.method), "POST");
    EXPECT_FALSE(sent[0].request.body);
    EXPECT_EQ(sent[0].cookie, "mw.sid=sid-1");
}

// A refused logout leaves both items in place, yet the listener still hears "no user" once.
TEST_F(AuthorizationServiceTest, AFailedLogoutKeepsTheItemsButTellsTheListener) {
    signIn();
    session->setResponder([](const HttpRequest&) { return FakeHttpSession::status(500); });
    int completions = 0;
    service->logout([&](const std::optional<AppUserDto>&) { ++completions; });
    loop.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(keychain->sessionId(), "sid-1");
    EXPECT_EQ(keychain->currentUser(), AppUserDto{});
    EXPECT_EQ(heard, (std::vector<std::optional<AppUserDto>>{std::nullopt}));
}

// `setListener` keeps only the latest listener, so the fixture's recorder from SetUp hears
// nothing.
TEST_F(AuthorizationServiceTest, ASecondListenerReplacesTheFirst) {
    int second = 0;
    service->setListener(std::make_shared<AuthorizationListener>(
        [&](const std::optional<AppUserDto>&) { ++second; }));
    signIn();
    session->setResponder([](const HttpRequest&) { return FakeHttpSession::status(500); });
    service->me([](const std::optional<AppUserDto>&) {});
    loop.runUntilIdle();
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(heard.empty());
}

// The service is released before the loop delivers the 500. The caller's completion still runs,
// but nothing clears the keychain or tells the listener.
TEST_F(AuthorizationServiceTest, AnAnswerAfterTheServiceIsGoneOnlyReachesTheCaller) {
    signIn();
    session->setResponder([](const HttpRequest&) { return FakeHttpSession::status(500); });
    int completions = 0;
    service->me([&](const std::optional<AppUserDto>&) { ++completions; });
    service.reset();
    loop.runUntilIdle();
    EXPECT_EQ(completions, 1);
    // Nobody signed the user out.
    EXPECT_EQ(keychain->sessionId(), "sid-1");
    EXPECT_EQ(keychain->currentUser(), AppUserDto{});
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace mw
