/*
 * Tests of the user picture model against a fake HTTP session whose answers come from a responder
 * closure and arrive through the virtual main loop. The fixture records every state the picture
 * subject publishes and lets a test change `answer` before a load is answered. The tests cover
 * loading and keeping a picture, failures that leave the initials, refused addresses, a user
 * change during a load, and how initials are formed.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/Service/Tests/Support/FakeHttpSession.h"
#include "Marlowind/StatusBar/UserPictureModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mw {
namespace {

using test::FakeHttpSession;
using State = UserPictureModel::Picture::State;

constexpr const char* kPictureAddress = "https://api.example/avatars/ada.png";
const std::string kPictureBytes = "\x89PNG picture bytes";

AppUserDto ada(std::optional<std::string> image = kPictureAddress) {
    AppUserDto user;
    user.email = "ada@example.com";
    user.firstName = "Ada";
    user.lastName = "Lovelace";
    user.image = std::move(image);
    return user;
}

class UserPictureModelTest : public ::testing::Test {
protected:
    UserPictureModelTest() {
        // The responder returns whatever `answer` holds when the request is handled, so a test can
        // change it after a load has started.
        session->setResponder([this](const HttpRequest&) { return answer; });
        subscription = model.picture.sink(
            [this](const UserPictureModel::Picture& picture) { states.push_back(picture.state); });
        // Clearing here drops anything the subscription received at once, so `states` holds only
        // what the test's own calls publish.
        states.clear();
    }

    fnd::VirtualMainLoop loop;
    std::shared_ptr<FakeHttpSession> session = std::make_shared<FakeHttpSession>(loop);
    // The default answer is a 200 with non-empty bytes, well under the size limit.
    FakeHttpSession::Answer answer = FakeHttpSession::status(200, kPictureBytes);
    UserPictureModel model{session};
    std::vector<State> states;
    fnd::Cancellable subscription;
};

TEST_F(UserPictureModelTest, ThePictureLoadsOffTheMainLoopWithTheInitialsMeanwhileAndIsKept) {
    model.showUser(ada());
    EXPECT_EQ(model.picture.value().state, State::loading);
    EXPECT_EQ(model.picture.value().initials, "AL") << "shown until the picture arrives";
    // The answer arrives only when the loop runs, so until then the state stays loading and the
    // initials show.
    loop.runUntilIdle();
    EXPECT_EQ(model.picture.value().state, State::loaded);
    EXPECT_EQ(model.picture.value().bytes, kPictureBytes);
    ASSERT_EQ(session->sent().size(), 1u);
    EXPECT_EQ(session->sent()[0].request.url.string(), kPictureAddress);
    EXPECT_EQ(session->sent()[0].request.method, HttpMethod::get);

    // Logging out and in again shows the kept picture at once, without a request.
    model.showUser(std::nullopt);
    EXPECT_EQ(model.picture.value().state, State::none);
    model.showUser(ada());
    EXPECT_EQ(model.picture.value().state, State::loaded);
    EXPECT_EQ(session->sent().size(), 1u);
    // Four states: loading then loaded for the first fetch, none on logout, and loaded straight
    // from the cache on signing in again.
    EXPECT_EQ(states, (std::vector{State::loading, State::loaded, State::none, State::loaded}));
}

TEST_F(UserPictureModelTest, APictureThatCannotBeHadLeavesTheInitials) {
    const struct {
        const char* what;
        FakeHttpSession::Answer answer;
    } cases[] = {
        {"no connection", FakeHttpSession::transportFailure()},
        {"not found", FakeHttpSession::status(404, "no such picture")},
        {"an empty answer", FakeHttpSession::status(200, "")},
        {"a picture too large to draw",
         FakeHttpSession::status(200,
                                 std::string(UserPictureModel::kMaximumPictureBytes + 1, 'x'))},
    };
    // Each case uses a new model, so no cached picture from the fixture's model can stand in for
    // the answer. The shared session keeps counting what is sent.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        answer = each.answer;
        UserPictureModel fresh(session);
        fresh.showUser(ada());
        loop.runUntilIdle();
        EXPECT_EQ(fresh.picture.value().state, State::failed);
        EXPECT_EQ(fresh.picture.value().initials, "AL");
        EXPECT_TRUE(fresh.picture.value().bytes.empty());
    }
    // A failure is not kept: the next sign-in tries again.
    answer = FakeHttpSession::status(200, kPictureBytes);
    // With the default answer restored, the fixture's model loads and sends exactly one more
    // request.
    const auto before = session->sent().size();
    model.showUser(ada());
    loop.runUntilIdle();
    EXPECT_EQ(model.picture.value().state, State::loaded);
    EXPECT_EQ(session->sent().size(), before + 1);
}

TEST_F(UserPictureModelTest, OnlyAValidSecureAddressIsFetched) {
    // Each of these addresses is refused before any request: absent, empty, not an address, plain
    // http, and a file address. The state stays none and nothing reaches the session.
    for (const std::optional<std::string>& image :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("not an address"),
          std::optional<std::string>("http://api.example/avatars/ada.png"),
          std::optional<std::string>("file:///etc/passwd")}) {
        SCOPED_TRACE(image.value_or("(none)"));
        model.showUser(ada(image));
        loop.runUntilIdle();
        EXPECT_EQ(model.picture.value().state, State::none);
    }
    EXPECT_TRUE(session->sent().empty());
}

TEST_F(UserPictureModelTest, AnotherUserDropsTheLoadUnderWay) {
    model.showUser(ada());
    AppUserDto grace = ada("https://api.example/avatars/grace.png");
    grace.firstName = "Grace";
    grace.lastName = "Hopper";
    answer = FakeHttpSession::status(200, "grace's picture");
    // Showing Grace cancels Ada's request before it is answered. That is why a single loaded state
    // follows the two loading ones, and it carries Grace's bytes and initials.
    model.showUser(grace);
    loop.runUntilIdle();
    EXPECT_EQ(model.picture.value().state, State::loaded);
    EXPECT_EQ(model.picture.value().bytes, "grace's picture") << "Ada's answer came too late";
    EXPECT_EQ(model.picture.value().initials, "GH");
    EXPECT_EQ(states, (std::vector{State::loading, State::loading, State::loaded}));
}

TEST_F(UserPictureModelTest, InitialsComeFromTheNamesOrElseTheAddress) {
    const struct {
        const char* firstName;
        const char* lastName;
        const char* email;
        const char* initials;
    } cases[] = {
        {"Ada", "Lovelace", "ada@example.com", "AL"},
        {"Ada", "", "ada@example.com", "A"},
        {"", "", "zoe@example.com", "z"},
        {"\xC3\x89lodie", "\xC3\x96zil", "e@example.com", "\xC3\x89\xC3\x96"},  // É, Ö whole
        {"", "", "", ""},
    };
    for (const auto& each : cases) {
        AppUserDto user;
        user.firstName = each.firstName;
        user.lastName = each.lastName;
        user.email = each.email;
        EXPECT_EQ(UserPictureModel::initials(user), each.initials) << each.firstName;
    }
}

}  // namespace
}  // namespace mw
