/*
 * Drives the application object through launch, sign-in, upload and quit, against the simulated
 * window server and a virtual main loop. The fixture builds an AppDelegateModel from an
 * environment of factory closures. Most of them append a name to built before returning a shared
 * fake, so a test can check which services were created and in what order. Termination, opened
 * links and quit questions are counted through further closures, and quitAnswer decides what the
 * quit question returns. Launch-finished work is queued on the main loop, so tests call launch and
 * then runUntilIdle before checking windows.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/App/Delegate/AppDelegateModel.h"
#include "Marlowind/App/Delegate/MarlowindApp.h"
#include "Marlowind/App/Tests/CoordinatorTestFixture.h"
#include "Marlowind/Upload/Tests/Support/ScriptedUploadService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mw::test {
namespace {

using Window = UIConstants::Window;

// The application object over the simulated window server, with fake services that note the
// order in which they are built.
class StartUpTest : public ::testing::Test {
protected:
    // Screens are installed and the loop drained before the model exists, so the display list is
    // in place for anything that reads it. The accessory policy is the starting point that launch
    // is expected to switch to regular.
    StartUpTest() {
        server.setScreens({kPrimary, kRight});
        loop.runUntilIdle();
        server.setActivationPolicy(ActivationPolicy::accessory);
        model = std::make_shared<AppDelegateModel>(AppDelegateModelEnvironment{
            loop, server, application,
            [this] {
                built.push_back("settings");
                return settings;
            },
            [this](std::shared_ptr<AppSettingsProtocol> given) {
                // The settings are compared by pointer. Any other settings object, null included,
                // is logged under a different name and would break the order check.
                built.push_back(given == settings ? "permissions" : "permissions without settings");
                return permissions;
            },
            [this] {
                built.push_back("authorization");
                return authorization;
            },
            [this] {
                built.push_back("updater");
                return updater;
            },
            [this] {
                built.push_back("main menu");
                return mainMenu;
            },
            [this] { return std::make_shared<FakeCaptureDeviceManager>(); },
            [this] { return audioManager; },
            [this] {
                built.push_back("coordinator log");
                return log;
            },
            [this] { ++terminations; },
            [this](const std::string& url) { openedUrls.push_back(url); }, "https://web.example",
            [this] { return uploadService; },
            [this] {
                // The answer is read at the moment of asking, so changing quitAnswer mid-test
                // changes only the following quits.
                ++quitQuestions;
                return quitAnswer;
            }});
        // The app shares the fixture's loop and model. Nothing is built until a test calls
        // buildScene or launch.
        app = std::make_unique<MarlowindApp>(loop, model);
    }

    // A window the coordinator has not created comes back null and counts as not visible rather
    // than failing.
    bool isVisible(Window identifier) {
        const auto window = model->coordinator()->window(identifier);
        return window && window->isVisible();
    }

    fnd::VirtualMainLoop loop;
    SimWindowSystem server{loop};
    Application application{server};
    std::vector<std::string> built;
    std::shared_ptr<FakeAppSettings> settings = std::make_shared<FakeAppSettings>();
    std::shared_ptr<FakePermissionsManager> permissions =
        std::make_shared<FakePermissionsManager>();
    std::shared_ptr<FakeAuthorizationService> authorization =
        std::make_shared<FakeAuthorizationService>();
    std::shared_ptr<FakeSoftwareUpdater> updater = std::make_shared<FakeSoftwareUpdater>();
    std::shared_ptr<FakeMainMenuManager> mainMenu = std::make_shared<FakeMainMenuManager>();
    std::shared_ptr<FakeAudioManager> audioManager = std::make_shared<FakeAudioManager>();
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    int terminations = 0;
    std::shared_ptr<ScriptedUploadService> uploadService =
        std::make_shared<ScriptedUploadService>();
    int quitQuestions = 0;
    // Starts as false, meaning the user declines to quit.
    bool quitAnswer = false;
    std::vector<std::string> openedUrls;
    std::shared_ptr<AppDelegateModel> model;
    std::unique_ptr<MarlowindApp> app;
};

// The main menu factory logs "main menu", yet the expected list leaves it out, so buildScene must
// not ask for it. Settings must also come before permissions.
TEST_F(StartUpTest, BuildingTheSceneBuildsTheServicesInOrder) {
    app->buildScene();
    EXPECT_EQ(built, (std::vector<std::string>{"settings", "permissions", "authorization",
                                               "updater", "coordinator log"}));
    EXPECT_TRUE(model->coordinator()->windows().empty());  // windows come with set-up
}

TEST_F(StartUpTest, LaunchShowsTheDockIconTrimsTheMenuAndRoutes) {
    // A stored session plus a user for it makes launch route to record selection instead of the
    // sign-in window.
    authorization->setSessionId("session");
    authorization->userForSession = AppUserDto{};
    app->launch();
    EXPECT_EQ(mainMenu->trims, 0);  // launch-finished work runs from the main loop
    loop.runUntilIdle();
    EXPECT_EQ(server.activationPolicy(), ActivationPolicy::regular);
    EXPECT_TRUE(server.isActive());
    EXPECT_EQ(mainMenu->trims, 1);
    EXPECT_EQ(mainMenu->observes, 1);
    // All eleven windows exist once set-up has run.
    EXPECT_EQ(model->coordinator()->windows().size(), 11u);
    EXPECT_TRUE(isVisible(Window::recordSelection));
    EXPECT_FALSE(isVisible(Window::authorization));
    EXPECT_EQ(authorization->meCalls, 1);

    app->statusItemDidAppear();  // only the first appearance sets up and starts
    loop.runUntilIdle();
    // The count stays at one, so a second appearance does not look the user up again.
    EXPECT_EQ(authorization->meCalls, 1);
    // Closing the last window must not quit the app.
    EXPECT_FALSE(app->delegate().applicationShouldTerminateAfterLastWindowClosed());
}

TEST_F(StartUpTest, UploadProgressReachesTheStatusMenu) {
    app->launch();
    loop.runUntilIdle();
    const auto& upload = model->coordinator()->uploadViewModel();
    ASSERT_TRUE(upload);
    // A mid-upload text is set first, so the check below only passes if the new recorded item
    // replaces it.
    model->statusBarViewModel()->syncText.send("42% statusbar.menu.syncing");
    upload->setRecordedItem(RecordedDto{"/tmp/rec", {}});  // progress starts again at 0
    EXPECT_EQ(model->statusBarViewModel()->syncText.value(), "statusbar.menu.synced");
}

TEST_F(StartUpTest, QuitDuringAnUploadAsksFirstAndKeepsRunningWhenTheUserSaysNo) {
    authorization->setSessionId("session");
    authorization->userForSession = AppUserDto{};
    app->launch();
    loop.runUntilIdle();
    const auto& upload = model->coordinator()->uploadViewModel();
    ASSERT_TRUE(upload);
    upload->setRecordedItem(RecordedDto{"/tmp/rec", {}});
    // Scripts the workspace answer that upload() needs in order to create an upload.
    uploadService->answerWorkspaces(std::vector<UploadWorkspaceInfoDto>{{"Demo", "ws-1"}});

    // With no upload running, quitting terminates at once without asking.
    model->statusBarViewModel()->quit();
    EXPECT_EQ(quitQuestions, 0) << "nothing uploads: no question";
    EXPECT_EQ(terminations, 1);

    upload->upload();
    // Exactly one create shows an upload is in flight before the next quit.
    ASSERT_EQ(uploadService->creates.size(), 1u);
    model->statusBarViewModel()->quit();
    EXPECT_EQ(quitQuestions, 1);
    EXPECT_EQ(terminations, 1) << "the user keeps uploading";
    // With the answer now yes, the same quit asks again and terminates.
    quitAnswer = true;
    model->statusBarViewModel()->quit();
    EXPECT_EQ(quitQuestions, 2);
    EXPECT_EQ(terminations, 2);
}

TEST_F(StartUpTest, SignInCallbackClosesTheSignInWindowOnceAUserComesBack) {
    app->launch();
    loop.runUntilIdle();
    ASSERT_TRUE(isVisible(Window::authorization));
    const auto& progress = model->coordinator()->authorizationViewModel()->isShowingLoginProgress;

    // With answerImmediately off, the user lookup stays pending. This lets the test see the
    // in-progress state between the callback and answerPendingMe.
    authorization->answerImmediately = false;
    authorization->userForSession = AppUserDto{};
    // The callback stores the session id in the keychain before the user lookup starts.
    app->delegate().handleSessionCallback("session-42");
    EXPECT_EQ(authorization->keychainManager().sessionId(),
              std::optional<std::string>("session-42"));
    EXPECT_TRUE(progress.value());
    authorization->answerPendingMe();
    // Progress ends as soon as the lookup answers, before the window is closed.
    EXPECT_FALSE(progress.value());
    EXPECT_TRUE(isVisible(Window::authorization));  // closed from a main-loop task
    loop.runUntilIdle();
    EXPECT_FALSE(isVisible(Window::authorization));
    EXPECT_TRUE(isVisible(Window::recordSelection));
}

TEST_F(StartUpTest, SignInCallbackWithoutUserKeepsTheSignInWindow) {
    app->launch();
    loop.runUntilIdle();
    // No user comes back for this session, so sign-in must fail without closing its window.
    authorization->userForSession = std::nullopt;
    app->delegate().handleSessionCallback("bad-session");
    loop.runUntilIdle();
    EXPECT_TRUE(isVisible(Window::authorization));
    // Progress must also be reset on failure, or the sign-in window would keep spinning.
    EXPECT_FALSE(model->coordinator()->authorizationViewModel()->isShowingLoginProgress.value());
}

TEST_F(StartUpTest, ReopenBringsTheLastScreenBack) {
    app->launch();
    loop.runUntilIdle();
    // With both screens closed, reopen must report that it handled the event and bring record
    // selection back.
    model->coordinator()->closeAuthorization();
    model->coordinator()->closeRecordSelection();
    EXPECT_TRUE(app->delegate().applicationShouldHandleReopen());
    EXPECT_TRUE(isVisible(Window::recordSelection));
}

}  // namespace
}  // namespace mw::test
