// The software update service with its user driver and delegate adapter, and the update
// window's model, on the virtual main loop with a scripted updater standing in for the real
// one: what each updater call does to the published update, the printed lines, the alert, and
// the window's content in each state.

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"
#include "Marlowind/Update/SoftwareUpdateViewModel.h"
#include "Marlowind/Update/SoftwareUpdaterService.h"

namespace mw {
namespace {

// Stands in for the real updater: records what the service asked of it and hands the test the
// driver and delegate it was built with.
class ScriptedUpdater final : public UpdaterProtocol {
public:
    // Keeps references to the driver and delegate the service built it with. Calls a test makes
    // through driver() therefore reach the service's own driver.
    ScriptedUpdater(UserDriver& userDriver, UpdaterDelegate& updaterDelegate)
        : driver(userDriver), delegate(updaterDelegate) {}

    void setAutomaticallyChecksForUpdates(bool automatically) override {
        calls.push_back(automatically ? "automatic on" : "automatic off");
    }
    // Start always reports an error, so the tests show that the service goes on to check anyway.
    std::optional<UpdaterError> start() override {
        calls.push_back("start");
        return UpdaterError{UpdaterError::Code::feedUnreachable, "start failed"};
    }
    // Only records the call. The tests then play the updater's side themselves by calling the
    // driver.
    void checkForUpdates() override { calls.push_back("check"); }

    UserDriver& driver;
    UpdaterDelegate& delegate;
    std::vector<std::string> calls;
};

// Derives the title, release notes address and file address from the version. The length may be
// absent, and the date stays unset.
AppcastItem itemFor(const std::string& version, std::optional<std::uint64_t> length,
                    bool critical = false) {
    AppcastItem item;
    item.versionString = version;
    item.title = "Marlowind " + version;
    item.isCritical = critical;
    item.releaseNotesUrl = "https://update.example/notes/" + version + ".html";
    item.contentLength = length;
    item.fileUrl = "https://update.example/marlowind-" + version + ".tar.gz";
    return item;
}

class SoftwareUpdaterServiceTest : public ::testing::Test {
protected:
    // The factory records every updater the service makes, the alert sink records each alert key,
    // `out` collects printed lines, and the subscription appends each published model, null
    // included.
    SoftwareUpdaterServiceTest() {
        service = std::make_shared<SoftwareUpdaterService>(
            loop,
            [this](UserDriver& driver, UpdaterDelegate& delegate) {
                auto updater = std::make_shared<ScriptedUpdater>(driver, delegate);
                updaters.push_back(updater);
                return updater;
            },
            [this](const std::string& key) { alerts.push_back(key); }, out);
        // The subscription is kept as a member so it lives as long as the fixture.
        subscription = service->currentUpdatePublisher().sink(
            [this](const std::shared_ptr<SoftwareUpdateModel>& model) {
                published.push_back(model);
            });
    }

    // The driver of the newest updater. At least one check must have run first, since back() needs
    // a non-empty vector.
    UserDriver& driver() { return updaters.back()->driver; }

    // A check that finds `item`; returns the choices the updater heard.
    std::shared_ptr<std::vector<UserUpdateChoice>> findUpdate(const AppcastItem& item) {
        // A silent check followed by the driver reporting `item`. The reply list is shared so the
        // reply callback can still append after this method returns.
        service->checkForUpdates(true);
        auto choices = std::make_shared<std::vector<UserUpdateChoice>>();
        driver().showUpdateFound(item, UserUpdateState{}, [choices](UserUpdateChoice choice) {
            choices->push_back(choice);
        });
        return choices;
    }

    // Members are destroyed in reverse order. The subscription therefore goes first, before the
    // service and the models it collected.
    fnd::VirtualMainLoop loop;
    std::ostringstream out;
    std::vector<std::string> alerts;
    std::vector<std::shared_ptr<ScriptedUpdater>> updaters;
    std::shared_ptr<SoftwareUpdaterService> service;
    std::vector<std::shared_ptr<SoftwareUpdateModel>> published;
    fnd::Cancellable subscription;
};

// A silent check and a user check each build a new updater. The silent flag follows the argument,
// and every updater gets the same three calls in the same order.
TEST_F(SoftwareUpdaterServiceTest, EveryCheckMakesAFreshUpdaterWithAutomaticChecksOffAndStartsIt) {
    service->checkForUpdates(true);
    EXPECT_TRUE(service->updaterUserDriver().isSilent);
    service->checkForUpdates();
    EXPECT_FALSE(service->updaterUserDriver().isSilent);

    ASSERT_EQ(updaters.size(), 2u);
    EXPECT_NE(updaters[0], updaters[1]);
    const std::vector<std::string> expected = {"automatic off", "start", "check"};
    EXPECT_EQ(updaters[0]->calls, expected);
    EXPECT_EQ(updaters[1]->calls, expected) << "the start error is ignored and the check goes on";
}

// Checks made while downloading, extracting or ready to install make no new updater. Once the
// driver reports an error, the next check builds one again.
TEST_F(SoftwareUpdaterServiceTest, ACheckWhileAnUpdateDownloadsOrInstallsLeavesItsUpdaterAlone) {
    findUpdate(itemFor("0.2.0", 1000));
    driver().showDownloadInitiated([] {});
    service->checkForUpdates(true);
    driver().showDownloadDidStartExtractingUpdate();
    service->checkForUpdates(false);
    driver().showReadyToInstallAndRelaunch([](UserUpdateChoice) {});
    service->checkForUpdates(true);
    EXPECT_EQ(updaters.size(), 1u) << "no fresh updater while the update is under way";

    driver().showUpdaterError({UpdaterError::Code::relaunchFailed, "did not start"}, [] {});
    service->checkForUpdates(true);
    EXPECT_EQ(updaters.size(), 2u) << "after a failure the next check starts afresh";
}

// Each model field comes from the item: isMajor from isCritical, and notes from the release notes
// address. The model starts in the received state with nothing downloaded, and is both published
// and printed.
TEST_F(SoftwareUpdaterServiceTest, AFoundUpdateBecomesTheCurrentModelAndIsPublishedAndPrinted) {
    AppcastItem item = itemFor("0.2.0", 4096, true);
    item.date = std::chrono::system_clock::time_point(std::chrono::seconds(1765000000));
    findUpdate(item);

    const std::shared_ptr<SoftwareUpdateModel> model = service->currentUpdate();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->isMajor);
    EXPECT_EQ(model->version, "0.2.0");
    EXPECT_EQ(model->contentLength, 4096u);
    EXPECT_EQ(model->receivedDataLength, 0u);
    EXPECT_EQ(model->title, "Marlowind 0.2.0");
    EXPECT_EQ(model->notes, "https://update.example/notes/0.2.0.html");
    EXPECT_EQ(model->date, item.date);
    EXPECT_EQ(model->state.value(), SoftwareUpdateState::received());
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.back(), model);
    EXPECT_EQ(service->currentUpdatePublisher().value(), model);
    // The printed line wraps the version in Optional("…").
    EXPECT_EQ(out.str(), "Received update: Optional(\"0.2.0\")\n");
}

// The first press answers install and clears acceptBlock. The second press has nothing left to
// call, so exactly one choice is heard.
TEST_F(SoftwareUpdaterServiceTest, InstallAnswersInstallOnceAndAPressAfterThatDoesNothing) {
    auto choices = findUpdate(itemFor("0.2.0", 10));
    service->installUpdate();
    service->installUpdate();
    ASSERT_EQ(choices->size(), 1u);
    EXPECT_EQ(choices->front(), UserUpdateChoice::install);
    EXPECT_FALSE(service->currentUpdate()->acceptBlock);
}

// Cancel answers dismiss and calls the download's cancel handler once. It then clears the current
// model and publishes null.
TEST_F(SoftwareUpdaterServiceTest, CancelDismissesCancelsTheDownloadAndPublishesNothing) {
    auto choices = findUpdate(itemFor("0.2.0", 10));
    int downloadCancels = 0;
    driver().showDownloadInitiated([&] { ++downloadCancels; });
    service->cancelUpdate();

    ASSERT_EQ(choices->size(), 1u);
    EXPECT_EQ(choices->front(), UserUpdateChoice::dismiss);
    EXPECT_EQ(downloadCancels, 1);
    EXPECT_EQ(service->currentUpdate(), nullptr);
    EXPECT_EQ(published.back(), nullptr);

    service->cancelUpdate();  // nothing current: nothing happens
    EXPECT_EQ(downloadCancels, 1);
}

// Progress is received bytes over the announced length. 250/1000 gives 0.25, and a further 750
// makes 1000/1000, which is 1.0. Extraction restarts at 0.0 and takes its progress directly.
// Ready-to-install is answered install at once and moves the state to installing.
TEST_F(SoftwareUpdaterServiceTest, DownloadProgressIsTheShareOfTheAnnouncedLength) {
    findUpdate(itemFor("0.2.0", 1000));
    const auto model = service->currentUpdate();
    driver().showDownloadInitiated([] {});
    EXPECT_EQ(model->state.value(), SoftwareUpdateState::downloading(0.0));
    driver().showDownloadDidReceiveData(250);
    EXPECT_EQ(model->state.value(), SoftwareUpdateState::downloading(0.25));
    driver().showDownloadDidReceiveData(750);
    EXPECT_EQ(model->receivedDataLength, 1000u);
    EXPECT_EQ(model->state.value(), SoftwareUpdateState::downloading(1.0));
    driver().showDownloadDidStartExtractingUpdate();
    EXPECT_EQ(model->state.value(), SoftwareUpdateState::extracting(0.0));
    driver().showExtractionReceivedProgress(0.5);
    EXPECT_EQ(model->state.value(), SoftwareUpdateState::extracting(0.5));

    std::vector<UserUpdateChoice> replies;
    driver().showReadyToInstallAndRelaunch(
        [&](UserUpdateChoice choice) { replies.push_back(choice); });
    EXPECT_EQ(replies, std::vector<UserUpdateChoice>{UserUpdateChoice::install});
    EXPECT_EQ(model->state.value(), SoftwareUpdateState::installing());
}

// With the length absent or zero, no share can be computed: progress stays 0.0 while the received
// bytes still add up (4096 + 4096 = 8192).
TEST_F(SoftwareUpdaterServiceTest, ADownloadWithoutAnnouncedLengthStaysAtZeroUntilExtraction) {
    for (const std::optional<std::uint64_t> length :
         {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(0)}) {
        findUpdate(itemFor("0.2.0", length));
        const auto model = service->currentUpdate();
        driver().showDownloadInitiated([] {});
        driver().showDownloadDidReceiveData(4096);
        driver().showDownloadDidReceiveData(4096);
        EXPECT_EQ(model->receivedDataLength, 8192u);
        EXPECT_EQ(model->state.value(), SoftwareUpdateState::downloading(0.0))
            << "length " << (length ? std::to_string(*length) : "absent");
        driver().showDownloadDidStartExtractingUpdate();
        EXPECT_EQ(model->state.value(), SoftwareUpdateState::extracting(0.0));
    }
}

// A silent check that finds nothing shows no alert, clears the model, publishes null and prints
// the error's text.
TEST_F(SoftwareUpdaterServiceTest, ASilentCheckThatFindsNothingShowsNoAlertAndPublishesNil) {
    findUpdate(itemFor("0.2.0", 10));
    service->checkForUpdates(true);
    driver().showUpdateNotFound({UpdaterError::Code::noUpdateFound, "You're up to date!"}, [] {});
    // Drains queued tasks, so the empty alert list cannot be down to a task that has not run yet.
    loop.runUntilIdle();

    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(service->currentUpdate(), nullptr);
    EXPECT_EQ(published.back(), nullptr);
    EXPECT_NE(out.str().find("showUpdateNotFoundWithError: You're up to date!\n"),
              std::string::npos)
        << out.str();
}

// A user-started check posts the no-updates alert as a task. The list is empty right after the
// call and holds the key after the loop drains.
TEST_F(SoftwareUpdaterServiceTest, AUserStartedCheckThatFindsNothingShowsTheAlertFromAMainTask) {
    service->checkForUpdates();
    driver().showUpdateNotFound({UpdaterError::Code::noUpdateFound, "You're up to date!"}, [] {});
    EXPECT_TRUE(alerts.empty()) << "the alert is shown from a task, not inside the call";
    loop.runUntilIdle();
    EXPECT_EQ(alerts, std::vector<std::string>{"softwareupdater.desc.noupdates"});
    EXPECT_EQ(published.back(), nullptr);
}

// An error with no model yet is only printed. Once a model exists, the error also moves it to
// failed, carrying that error.
TEST_F(SoftwareUpdaterServiceTest, AnErrorMarksTheCurrentModelAndIsPrinted) {
    service->checkForUpdates();
    const UpdaterError feedError{UpdaterError::Code::feedUnreachable, "no feed"};
    driver().showUpdaterError(feedError, [] {});  // no model yet: printed only

    findUpdate(itemFor("0.2.0", 10));
    const UpdaterError signatureError{UpdaterError::Code::signatureInvalid, "bad signature"};
    driver().showUpdaterError(signatureError, [] {});
    EXPECT_EQ(service->currentUpdate()->state.value(), SoftwareUpdateState::failed(signatureError));
    EXPECT_EQ(out.str(),
              "showUpdaterError: no feed\n"
              "Received update: Optional(\"0.2.0\")\n"
              "showUpdaterError: bad signature\n");
}

// A release notes failure is only printed. A permission request is answered at once, with
// automatic checks and the system profile both off.
TEST_F(SoftwareUpdaterServiceTest, ReleaseNotesFailureIsPrintedAndThePermissionRequestAnsweredOff) {
    service->checkForUpdates();
    driver().showUpdateReleaseNotesFailedToDownload(
        {UpdaterError::Code::downloadFailed, "notes unreachable"});
    EXPECT_EQ(out.str(), "showUpdateReleaseNotesFailedToDownloadWithError: notes unreachable\n");

    std::optional<UpdatePermissionResponse> answer;
    driver().showUpdatePermissionRequest([&](UpdatePermissionResponse r) { answer = r; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->automaticUpdateChecks);
    EXPECT_FALSE(answer->sendSystemProfile);
}

// The feed address takes its host from MW_UPDATE_HOST and its file name from the beta flag. With
// the variable unset, the built-in host is used.
TEST_F(SoftwareUpdaterServiceTest, TheDelegateReadsTheStableFeedOfTheConfiguredHost) {
    test::ScopedEnvironment environment;
    environment.set("MW_UPDATE_HOST", "localhost:8443");
    service->checkForUpdates();
    EXPECT_EQ(updaters.back()->delegate.feedUrlString(),
              "https://localhost:8443/linux-update/appcast.xml");
    EXPECT_FALSE(service->updaterDelegate().includingBetaVersions);

    // A separate adapter writing to the same stream. It shows that the beta flag alone switches to
    // the beta feed file.
    UpdaterDelegateAdapter beta(out);
    beta.includingBetaVersions = true;
    EXPECT_EQ(beta.feedUrlString(), "https://localhost:8443/linux-update/appcast-beta.xml");

    environment.set("MW_UPDATE_HOST", std::nullopt);
    EXPECT_EQ(beta.feedUrlString(), "https://update.marlowind.com/linux-update/appcast-beta.xml");

    // The delegate's cancel callback prints its own name as one line.
    updaters.back()->delegate.userDidCancelDownload();
    EXPECT_EQ(out.str(), "userDidCancelDownload\n");
}

// The update window.

class SoftwareUpdateViewModelTest : public SoftwareUpdaterServiceTest {
protected:
    // Built after the base fixture, so it wraps the service that fixture already made.
    SoftwareUpdateViewModelTest() : viewModel(service) {}
    SoftwareUpdateViewModel viewModel;
};

// For each case, a fresh check finds an update, the window takes the current model, and the step
// drives the driver. The window content must then equal the expected value exactly.
TEST_F(SoftwareUpdateViewModelTest, TheWindowShowsWhatEachStateCalls) {
    struct Case {
        const char* name;
        bool major;
        std::function<void(UserDriver&)> step;
        SoftwareUpdateViewContent expected;
    };
    // A regular update shows its title and version, the regular description, and Update and
    // Dismiss buttons. A major one swaps in the force description and hides Dismiss.
    SoftwareUpdateViewContent regular;
    regular.title = "Marlowind 0.2.0";
    regular.version = "0.2.0";
    regular.descriptionKey = "softwareupdater.desc.regular";
    regular.showsUpdateButton = true;
    regular.showsDismissButton = true;
    SoftwareUpdateViewContent major = regular;
    major.descriptionKey = "softwareupdater.desc.force";
    major.showsDismissButton = false;
    SoftwareUpdateViewContent downloading;
    downloading.progressLabelKey = "softwareupdater.progress.downloading";
    // 500 of the 1000 announced bytes, so the bar stands at 0.5.
    downloading.progress = 0.5;
    downloading.showsCancelButton = true;
    SoftwareUpdateViewContent extracting;
    extracting.progressLabelKey = "softwareupdater.progress.extracting";
    // Extraction progress is shown as reported, here 0.25.
    extracting.progress = 0.25;
    extracting.showsCancelButton = true;
    SoftwareUpdateViewContent installing;
    installing.progressLabelKey = "softwareupdater.progress.installing";
    SoftwareUpdateViewContent failed;
    failed.showsCloseButton = true;

    const std::vector<Case> cases = {
        {"received", false, [](UserDriver&) {}, regular},
        {"received major", true, [](UserDriver&) {}, major},
        {"downloading", false,
         [](UserDriver& d) {
             d.showDownloadInitiated([] {});
             d.showDownloadDidReceiveData(500);
         },
         downloading},
        {"extracting", false,
         [](UserDriver& d) {
             d.showDownloadDidStartExtractingUpdate();
             d.showExtractionReceivedProgress(0.25);
         },
         extracting},
        {"installing", false, [](UserDriver& d) { d.showReadyToInstallAndRelaunch([](auto) {}); },
         installing},
        {"error", false,
         [](UserDriver& d) {
             d.showUpdaterError({UpdaterError::Code::archiveInvalid, "bad archive"}, [] {});
         },
         failed},
    };
    // Each case sets the window's model itself, so the content reflects this case's update only.
    for (const Case& each : cases) {
        findUpdate(itemFor("0.2.0", 1000, each.major));
        viewModel.setSoftwareUpdateModel(service->currentUpdate());
        each.step(driver());
        EXPECT_EQ(viewModel.content.value(), each.expected) << each.name;
    }
}

// Update answers install and keeps the model. Dismiss, cancel and close each answer dismiss, clear
// the model in both the window and the service, and reset the content to its default.
TEST_F(SoftwareUpdateViewModelTest, UpdateInstallsAndTheOtherButtonsCancelAndForgetTheModel) {
    auto choices = findUpdate(itemFor("0.2.0", 10));
    viewModel.setSoftwareUpdateModel(service->currentUpdate());
    viewModel.updateTapped();
    EXPECT_EQ(*choices, std::vector<UserUpdateChoice>{UserUpdateChoice::install});
    EXPECT_NE(viewModel.softwareUpdateModel(), nullptr);

    using Tap = void (SoftwareUpdateViewModel::*)();
    for (const auto& [name, tap] : std::vector<std::pair<const char*, Tap>>{
             {"dismiss", &SoftwareUpdateViewModel::dismissTapped},
             {"cancel", &SoftwareUpdateViewModel::cancelTapped},
             {"close", &SoftwareUpdateViewModel::closeTapped}}) {
        auto heard = findUpdate(itemFor("0.3.0", 10));
        viewModel.setSoftwareUpdateModel(service->currentUpdate());
        (viewModel.*tap)();
        EXPECT_EQ(*heard, std::vector<UserUpdateChoice>{UserUpdateChoice::dismiss}) << name;
        EXPECT_EQ(viewModel.softwareUpdateModel(), nullptr) << name;
        EXPECT_EQ(service->currentUpdate(), nullptr) << name;
        EXPECT_EQ(viewModel.content.value(), SoftwareUpdateViewContent{}) << name;
    }
}

// A major update hides Dismiss, but once downloading the window shows Cancel. Pressing it runs the
// download's cancel handler and clears the current update. Since install was already answered, no
// second choice is heard.
TEST_F(SoftwareUpdateViewModelTest, AMajorUpdateCanStillBeCancelledDuringItsDownload) {
    auto choices = findUpdate(itemFor("1.0.0", 1000, true));
    viewModel.setSoftwareUpdateModel(service->currentUpdate());
    EXPECT_FALSE(viewModel.content.value().showsDismissButton);
    viewModel.updateTapped();
    bool downloadCancelled = false;
    driver().showDownloadInitiated([&] { downloadCancelled = true; });
    ASSERT_TRUE(viewModel.content.value().showsCancelButton);
    viewModel.cancelTapped();
    EXPECT_TRUE(downloadCancelled);
    EXPECT_EQ(*choices, std::vector<UserUpdateChoice>{UserUpdateChoice::install});
    EXPECT_EQ(service->currentUpdate(), nullptr);
}

}  // namespace
}  // namespace mw
