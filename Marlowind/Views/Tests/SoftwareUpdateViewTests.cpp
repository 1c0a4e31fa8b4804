// The update window on the Qt test desktop (Xvfb): the real window follows the update the
// service publishes through each state, shows exactly that state's texts and buttons (found by
// their accessible names, as a screen reader finds them), its buttons answer the updater, and a
// picture of each state is saved for review (build/.../screenshots/update-<state>.png).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>

#include <filesystem>

#include "Marlowind/App/Windowing/platform/qt/Tests/QtTestDesktop.h"
#include "Marlowind/Update/SoftwareUpdaterService.h"
#include "Marlowind/Views/SoftwareUpdate/SoftwareUpdateWindow.h"

#ifndef MARLOWIND_SCREENSHOT_DIR
#error "MARLOWIND_SCREENSHOT_DIR must name the folder for the pictures of the states"
#endif

namespace mw {
namespace {

// Stands in for the real updater: hands the test the user driver the service built it with.
class ScriptedUpdater final : public UpdaterProtocol {
public:
    // Keeps only a reference to the user driver the service hands over, so that driver must stay
    // alive for as long as the tests call through `driver` to move the window from state to state.
    explicit ScriptedUpdater(UserDriver& userDriver) : driver(userDriver) {}
    // Scheduling, start and checks do nothing, and start reports no error, so the shown state
    // changes only through the driver calls the tests make.
    void setAutomaticallyChecksForUpdates(bool) override {}
    std::optional<UpdaterError> start() override { return std::nullopt; }
    void checkForUpdates() override {}
    UserDriver& driver;
};

class SoftwareUpdateViewTest : public ::testing::Test {
protected:
    SoftwareUpdateViewTest() : desktop(testing::QtTestDesktop::shared()) {
        service = std::make_shared<SoftwareUpdaterService>(
            desktop.mainLoop(),
            [this](UserDriver& driver, UpdaterDelegate&) {
                // The service calls this factory to get its updater; keeping the result in
                // `updater` is what lets offer() and the tests reach the driver the service built.
                updater = std::make_shared<ScriptedUpdater>(driver);
                return updater;
            },
            nullptr, out);
        // The window is built from the service and follows the update it publishes, so it must be
        // made after the service.
        window = std::make_unique<SoftwareUpdateWindow>(service);
        // create_directories does nothing when the folder already exists, so every test can run
        // this.
        std::filesystem::create_directories(MARLOWIND_SCREENSHOT_DIR);
    }

    // A check that finds version 0.2.0 (critical or not) of `length` bytes.
    void offer(bool critical, std::uint64_t length = 1000) {
        // The check comes first; the driver's found-update call then plays the updater's answer to
        // it, and it needs `updater` to have been built by the service's factory.
        service->checkForUpdates();
        AppcastItem item;
        item.versionString = "0.2.0";
        item.title = "Marlowind 0.2.0";
        item.isCritical = critical;
        item.contentLength = length;
        // Each answer the window gives is appended to `choices`, so a test can compare the whole
        // sequence, for example exactly one install after one click on Update.
        updater->driver.showUpdateFound(
            item, {}, [this](UserUpdateChoice choice) { choices.push_back(choice); });
    }

    // The visible widgets' accessible names, buttons and labels, top to bottom.
    std::vector<std::string> shown() {
        std::vector<std::string> names;
        for (QWidget* each : window->view().findChildren<QWidget*>()) {
            // isVisibleTo tests visibility relative to the view, so a child counts whenever it
            // would show with the view. Only buttons, labels and progress bars are listed, and a
            // widget with no accessible name appears as an empty string.
            if (each->isVisibleTo(&window->view()) &&
                (qobject_cast<QAbstractButton*>(each) || qobject_cast<QLabel*>(each) ||
                 qobject_cast<QProgressBar*>(each))) {
                names.push_back(each->accessibleName().toStdString());
            }
        }
        return names;
    }

    QAbstractButton* buttonNamed(const char* name) {
        for (auto* each : window->view().findChildren<QAbstractButton*>()) {
            // Unlike shown(), this needs the button to be visible on screen. The first match in
            // findChildren order wins, and nullptr means no visible button has that name.
            if (each->accessibleName() == QString::fromUtf8(name) && each->isVisible()) {
                return each;
            }
        }
        return nullptr;
    }

    void savePicture(const std::string& state) {
        // An ASSERT here ends only this helper, not the test; the failure is still recorded.
        ASSERT_TRUE(desktop.waitFor([&] { return window->view().isVisible(); }));
        const auto path =
            std::filesystem::path(MARLOWIND_SCREENSHOT_DIR) / ("update-" + state + ".png");
        // The .png suffix picks the image format, and the path goes into the failure message.
        EXPECT_TRUE(window->view().grab().save(QString::fromStdString(path.string()))) << path;
    }

    testing::QtTestDesktop& desktop;
    std::ostringstream out;
    std::shared_ptr<SoftwareUpdaterService> service;
    std::shared_ptr<ScriptedUpdater> updater;
    std::unique_ptr<SoftwareUpdateWindow> window;
    std::vector<UserUpdateChoice> choices;
};

TEST_F(SoftwareUpdateViewTest, TheWindowShowsEachStateWithItsOwnButtons) {
    using Names = std::vector<std::string>;
    offer(false);
    ASSERT_TRUE(desktop.waitFor([&] { return window->view().isVisible(); }))
        << "a found update brings the window up";
    EXPECT_EQ(shown(), (Names{"Marlowind 0.2.0", "0.2.0",
                              "A new version of Marlowind is available.", "Not Now", "Update"}));
    savePicture("received");

    buttonNamed("Update")->click();
    EXPECT_EQ(choices, std::vector<UserUpdateChoice>{UserUpdateChoice::install});
    updater->driver.showDownloadInitiated([] {});
    // With the offered length of 1000 bytes, 400 received bytes leave the bar at 400.
    updater->driver.showDownloadDidReceiveData(400);
    EXPECT_EQ(shown(), (Names{"Downloading…", "Downloading…", "Cancel"}));
    EXPECT_EQ(window->view().findChild<QProgressBar*>()->value(), 400);
    savePicture("downloading");

    updater->driver.showDownloadDidStartExtractingUpdate();
    // With the same 1000-byte length, extraction at 0.75 puts the bar at 750.
    updater->driver.showExtractionReceivedProgress(0.75);
    EXPECT_EQ(shown(), (Names{"Unpacking…", "Unpacking…", "Cancel"}));
    EXPECT_EQ(window->view().findChild<QProgressBar*>()->value(), 750);
    savePicture("extracting");

    updater->driver.showReadyToInstallAndRelaunch([](UserUpdateChoice) {});
    EXPECT_EQ(shown(), (Names{"Installing…"}));
    savePicture("installing");

    updater->driver.showUpdaterError({UpdaterError::Code::relaunchFailed, "did not start"}, [] {});
    EXPECT_EQ(shown(), (Names{"Close"}));
    savePicture("error");

    buttonNamed("Close")->click();
    EXPECT_TRUE(desktop.waitFor([&] { return !window->view().isVisible(); }));
    // Closing from the error state also clears the service's current update.
    EXPECT_EQ(service->currentUpdate(), nullptr);
}

TEST_F(SoftwareUpdateViewTest, AMajorUpdateHasNoDismissButtonButItsDownloadCanBeCancelled) {
    offer(true);
    ASSERT_TRUE(desktop.waitFor([&] { return window->view().isVisible(); }));
    EXPECT_EQ(buttonNamed("Not Now"), nullptr);
    EXPECT_NE(std::find(shown().begin(), shown().end(),
                        "This update is required: install it to go on using Marlowind."),
              shown().end());
    savePicture("received-major");

    buttonNamed("Update")->click();
    bool downloadCancelled = false;
    // The callback passed here is what the window's Cancel button must call; the flag records that
    // it ran.
    updater->driver.showDownloadInitiated([&] { downloadCancelled = true; });
    ASSERT_NE(buttonNamed("Cancel"), nullptr);
    buttonNamed("Cancel")->click();
    EXPECT_TRUE(downloadCancelled);
    // Cancelling also takes the window down, even for a required update.
    EXPECT_TRUE(desktop.waitFor([&] { return !window->view().isVisible(); }));
}

TEST_F(SoftwareUpdateViewTest, DismissingAnsweredTheUpdaterAndClosesTheWindow) {
    offer(false);
    ASSERT_TRUE(desktop.waitFor([&] { return window->view().isVisible(); }));
    buttonNamed("Not Now")->click();
    EXPECT_EQ(choices, std::vector<UserUpdateChoice>{UserUpdateChoice::dismiss});
    EXPECT_TRUE(desktop.waitFor([&] { return !window->view().isVisible(); }));
}

}  // namespace
}  // namespace mw
