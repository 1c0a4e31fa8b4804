// The pending sign-in: a callback is taken only for the sign-in this application started,
// within its 10 minutes, once, and only with the `state` it put on the sign-in page.

#include <gtest/gtest.h>

#include <sstream>

#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Session/PendingSignIn.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"

namespace mw {
namespace {

// Checks the pending sign-in against a fixed clock, an in-memory store and a random source that
// always returns the same bytes, so every begun sign-in carries the same known `state`. Each test
// starts at most one sign-in and then feeds callback addresses through `accept`, checking the
// returned session id, the one line printed and whether the sign-in is still pending. Refused
// callbacks must leave a started sign-in pending, while an accepted one consumes it. The pending
// record lives in the store, so a second PendingSignIn over that store sees it, keyed by server
// family.
constexpr const char* kState = "000102030405060708090a0b0c0d0e0f";
// Printed when no unexpired sign-in is found, including one that has already been consumed.
constexpr const char* kNotPending =
    "Refused the sign-in callback: no sign-in was started here in the last 10 minutes\n";
// Printed when a sign-in is pending but the callback's `state` is absent or not exactly equal to
// it.
constexpr const char* kWrongState =
    "Refused the sign-in callback: it does not belong to the sign-in started here\n";

class PendingSignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Unsetting both makes `begin` use the default web host and the production family's store
        // items, which the expected sign-in address and the cross-process test rely on.
        environment.set("MW_SERVER", std::nullopt);
        environment.set("MW_WEB_HOST", std::nullopt);
    }

    std::optional<std::string> accept(const std::string& url) {
        // Cleared first so each check sees only the line printed by this one call.
        printed.str("");
        return pending.accept({url}, printed);
    }

    test::ScopedEnvironment environment;
    // The clock lambda reads this member on every call, so tests move time just by changing it, as
    // in the ten-minute expiry test.
    double now = 1'800'000'000;
    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    // The random source writes byte i as i and reports success, which is why `begin` always yields
    // `kState` here: the bytes 0 through 15 in lowercase hex.
    PendingSignIn pending{store, [this] { return now; },
                          [](unsigned char* bytes, std::size_t count) {
                              for (std::size_t index = 0; index < count; ++index) {
                                  bytes[index] = static_cast<unsigned char>(index);
                              }
                              return true;
                          }};
    std::ostringstream printed;
};

TEST_F(PendingSignInTest, TheSignInPageCarriesTheRandomState) {
    EXPECT_FALSE(pending.isPending());
    EXPECT_EQ(pending.begin(),
              "https://app.marlowind.com/auth/login?action=recorder&state="
              "000102030405060708090a0b0c0d0e0f");
    EXPECT_TRUE(pending.isPending());
}

TEST_F(PendingSignInTest, TheSystemGivesADifferentStateEachTime) {
    // Built with the store alone, so it uses its own clock and random source; two begins must then
    // give different 32-character states.
    PendingSignIn real(store);
    const auto first = real.begin();
    const auto second = real.begin();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->size(),
              std::string("https://app.marlowind.com/auth/login?action=recorder").size() +
                  std::string("&state=").size() + 32);
}

// No `begin` was called, so even a well-formed callback carrying the expected state is refused,
// and nothing is written to the store.
TEST_F(PendingSignInTest, ACallbackWithoutAPendingSignInIsRefusedAndStoresNothing) {
    EXPECT_EQ(accept(std::string("marlowind://auth/callback?session_id=attacker&state=") + kState),
              std::nullopt);
    EXPECT_EQ(printed.str(), kNotPending);
    EXPECT_TRUE(store->items().empty());
}

struct RefusedCase {
    const char* name;
    std::string url;
    const char* printed;
};

class RefusedCallbackTest : public PendingSignInTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

// A refused callback must not consume the pending sign-in; the accepted callback afterwards proves
// the sign-in was still usable.
TEST_P(RefusedCallbackTest, IsRefusedWithOneLineAndTheSignInStaysPending) {
    ASSERT_TRUE(pending.begin());
    EXPECT_EQ(accept(GetParam().url), std::nullopt) << GetParam().name;
    EXPECT_EQ(printed.str(), GetParam().printed) << GetParam().name;
    EXPECT_TRUE(pending.isPending()) << GetParam().name;
    // The right callback still goes through afterwards.
    EXPECT_EQ(accept(std::string("marlowind://auth/callback?session_id=mine&state=") + kState),
              "mine")
        << GetParam().name;
}

// The state cases show the comparison is exact and case-sensitive with no prefix match; the last
// two cases show the session id is checked before the state.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCallbackTest,
    ::testing::Values(
        RefusedCase{"no state", "marlowind://auth/callback?session_id=attacker", kWrongState},
        RefusedCase{"another state",
                    "marlowind://auth/callback?session_id=attacker&state="
                    "000102030405060708090a0b0c0d0e0e",
                    kWrongState},
        RefusedCase{"state in other letter case",
                    "marlowind://auth/callback?session_id=attacker&state="
                    "000102030405060708090A0B0C0D0E0F",
                    kWrongState},
        RefusedCase{"state with a suffix",
                    "marlowind://auth/callback?session_id=attacker&state="
                    "000102030405060708090a0b0c0d0e0f0",
                    kWrongState},
        RefusedCase{"empty state",
                    "marlowind://auth/callback?session_id=attacker&state=", kWrongState},
        RefusedCase{"no session id", "marlowind://auth/callback?state=x", "session id missing\n"},
        RefusedCase{"not an address", "not an address", "Invalid URL or session id missing\n"}),
    [](const ::testing::TestParamInfo<RefusedCase>& refused) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character of the case name becomes '_'.
        std::string name = refused.param.name;
        for (char& character : name) {
            character = std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
        }
        return name;
    });

TEST_F(PendingSignInTest, TheRightCallbackIsAcceptedOnceWithTheSpecifiedParsing) {
    ASSERT_TRUE(pending.begin());
    // The state may come first, `%20` is decoded to a space, and of two `session_id` values the
    // first one wins.
    EXPECT_EQ(accept(std::string("marlowind://auth/callback?state=") + kState +
                     "&session_id=a%20b&session_id=second"),
              "a b");
    EXPECT_EQ(printed.str(), "");
    EXPECT_FALSE(pending.isPending());
    // The same callback replayed after success is refused as not pending, so a sign-in is taken
    // once.
    EXPECT_EQ(accept(std::string("marlowind://auth/callback?session_id=again&state=") + kState),
              std::nullopt);
    EXPECT_EQ(printed.str(), kNotPending);
}

TEST_F(PendingSignInTest, ASignInStaysPendingForTenMinutes) {
    ASSERT_TRUE(pending.begin());
    // At exactly 600 seconds after `begin` the sign-in still counts, and at 601 it does not.
    now += 600;
    EXPECT_TRUE(pending.isPending());
    now += 1;
    EXPECT_FALSE(pending.isPending());
    EXPECT_EQ(accept(std::string("marlowind://auth/callback?session_id=late&state=") + kState),
              std::nullopt);
    EXPECT_EQ(printed.str(), kNotPending);
    // The late callback is refused and also leaves the store empty, so the stored record of the
    // expired sign-in was removed.
    EXPECT_TRUE(store->items().empty()) << "the expired sign-in is forgotten";
}

TEST_F(PendingSignInTest, AStartInTheFutureCountsAsExpired) {
    ASSERT_TRUE(pending.begin());
    // A current time earlier than the recorded start is treated as expired, not as pending.
    now -= 5;  // the clock was set back
    EXPECT_FALSE(pending.isPending());
}

TEST_F(PendingSignInTest, NothingIsPendingWhenTheStoreOrTheRandomSourceFails) {
    // With the store failing, `begin` returns no address, so no sign-in page is opened without a
    // stored state.
    store->setFailing(true);
    EXPECT_EQ(pending.begin(), std::nullopt);
    store->setFailing(false);
    PendingSignIn noRandom(
        store, [this] { return now; }, [](unsigned char*, std::size_t) { return false; });
    EXPECT_EQ(noRandom.begin(), std::nullopt);
    EXPECT_FALSE(noRandom.isPending());
}

// The second instance has its own clock, 30 seconds ahead, and reads the record written by the
// first through the shared store; switching `MW_SERVER` to stage makes that record invisible.
TEST_F(PendingSignInTest, AStartedSignInIsSeenByAnotherProcessOfTheSameServerFamily) {
    ASSERT_TRUE(pending.begin());
    PendingSignIn otherProcess(store, [this] { return now + 30; });
    EXPECT_TRUE(otherProcess.isPending());
    environment.set("MW_SERVER", "stage");
    EXPECT_FALSE(otherProcess.isPending());
}

}  // namespace
}  // namespace mw
