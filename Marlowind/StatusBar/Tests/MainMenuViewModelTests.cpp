/*
 * Tests of the main menu view model, driven through fakes. A virtual main loop runs queued tasks
 * only when a test asks it to. A fake authorization service has a listener that the test fires by
 * hand, and a coordinator records each call it receives. Each test builds the model through make()
 * and checks the session flag, the user section, menu trimming, and where the links and logout
 * lead.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/App/Tests/Fakes/FakeServices.h"
#include "Marlowind/App/Tests/Fakes/RecordingCoordinator.h"
#include "Marlowind/StatusBar/MainMenuViewModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mw {
namespace {

using test::FakeAuthorizationService;
using test::FakeMainMenuManager;
using test::FakeSoftwareUpdater;
using test::RecordingCoordinator;

// Only the e-mail and first name vary between tests; the uid is fixed.
AppUserDto user(const std::string& email, const std::string& firstName) {
    AppUserDto dto;
    dto.email = email;
    dto.firstName = firstName;
    dto.uid = "u1";
    return dto;
}

class MainMenuViewModelTest : public ::testing::Test {
protected:
    // The URL opener records each address in `opened` instead of opening it, so tests can compare
    // the list.
    std::shared_ptr<MainMenuViewModel> make() {
        return MainMenuViewModel::make(loop, updater, authorization, manager, coordinator,
                                       "https://web.example",
                                       [this](const std::string& url) { opened.push_back(url); });
    }

    fnd::VirtualMainLoop loop;
    std::shared_ptr<FakeSoftwareUpdater> updater = std::make_shared<FakeSoftwareUpdater>();
    std::shared_ptr<FakeAuthorizationService> authorization =
        std::make_shared<FakeAuthorizationService>();
    std::shared_ptr<FakeMainMenuManager> manager = std::make_shared<FakeMainMenuManager>();
    std::shared_ptr<RecordingCoordinator> coordinator = std::make_shared<RecordingCoordinator>();
    std::vector<std::string> opened;
};

TEST_F(MainMenuViewModelTest, StartsFromTheStoredSessionWithoutAUserAndListens) {
    authorization->setSessionId("s1");
    auto model = make();
    EXPECT_TRUE(model->hasSession.value());
    EXPECT_FALSE(model->currentUser.value().has_value());
    EXPECT_FALSE(model->showsUserSection()) << "no user known yet";
    EXPECT_TRUE(authorization->hasListener());
}

TEST_F(MainMenuViewModelTest, TheUserSectionFollowsTheSignedInUser) {
    auto model = make();
    EXPECT_FALSE(model->hasSession.value());
    authorization->notifyListener(user("ada@example.com", "Ada"));
    EXPECT_TRUE(model->showsUserSection());
    EXPECT_EQ(model->userEntryText(), "ada@example.com");
    // Trims stay at zero until runUntilIdle drains the loop, which shows the trimming is queued
    // rather than run inside the listener callback.
    EXPECT_EQ(manager->trims, 0) << "trimming runs from a main-loop task";
    loop.runUntilIdle();
    EXPECT_EQ(manager->trims, 1);
    authorization->notifyListener(std::nullopt);
    EXPECT_FALSE(model->hasSession.value());
    EXPECT_FALSE(model->showsUserSection());
}

TEST_F(MainMenuViewModelTest, AUserWithoutAFirstNameIsListedWithTheLogOutText) {
    auto model = make();
    authorization->notifyListener(user("nameless@example.com", ""));
    EXPECT_EQ(model->userEntryText(), "main.menu.logout");
}

// The fake's logout both counts the call and clears the session id. The request for the sign-in
// window reaches the recording coordinator only after the loop runs.
TEST_F(MainMenuViewModelTest, LogOutSignsOutAndShowsTheSignInWindow) {
    authorization->setSessionId("s1");
    auto model = make();
    authorization->notifyListener(user("ada@example.com", "Ada"));
    model->logout();
    EXPECT_EQ(authorization->logoutCalls, 1);
    EXPECT_FALSE(authorization->hasSessionId());
    EXPECT_FALSE(model->showsUserSection()) << "the listener cleared the user";
    loop.runUntilIdle();
    EXPECT_EQ(coordinator->calls, (std::vector<std::string>{"showAuthorization"}));
}

TEST_F(MainMenuViewModelTest, LinksOpenTheWebApplicationAndUpdatesAreCheckedAloud) {
    auto model = make();
    model->openWhatsNew();
    model->openEditor();
    model->checkForUpdates();
    // Both links open the base address passed to make(). The updater records one check with the
    // flag false, which makes it a check that is not silent.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://web.example", "https://web.example"}));
    EXPECT_EQ(updater->checks, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace mw
