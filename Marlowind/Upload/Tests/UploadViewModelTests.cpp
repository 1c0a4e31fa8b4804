// The upload window's model on virtual time with a scripted upload service: the form, the
// workspaces, the upload with its progress in the window and the status item, failures and
// "Try again", the editor address, the screen held back while the window is hidden, and what
// happens to the recording's folder.

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/App/Tests/Fakes/RecordingCoordinator.h"
#include "Marlowind/Upload/Tests/Support/ScriptedUploadService.h"
#include "Marlowind/Upload/UploadViewModel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mw::test {
namespace {

using State = UploadViewModel::StateMode;

// The first entry is the one the model makes current after a successful fetch, and ws-1 is the
// identifier that built editor addresses use.
const std::vector<UploadWorkspaceInfoDto> kThreeWorkspaces = {
    {"Demo workspace", "ws-1"}, {"Support", "ws-2"}, {"Sales", "ws-3"}};

// Each test gets its own recording folder with two small files, a fresh model and a scripted
// service whose answers the test gives by hand.
class UploadViewModelTest : public ::testing::Test {
protected:
    UploadViewModelTest() {
        // The process id and the test name keep folders apart between concurrent runs and between
        // tests.
        folder = std::filesystem::temp_directory_path() /
                 ("upload-model-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run with the same process id and test name before
        // recreating the folder.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "capture.mp4") << "video";
        std::ofstream(folder / "mouse_path.json") << "[]";
        // The environment's lambdas read the fixture's members at call time, so a test can swap
        // signedIn between calls and the model sees it.
        model = UploadViewModel::make(
            coordinator, iconUpdater, [this](int percent) { trayProgress.push_back(percent); },
            UploadEnvironment{[this] { return service; },
                              [this](const std::string& url) { opened.push_back(url); },
                              "https://app.example", [this] { return signedIn; }});
    }
    ~UploadViewModelTest() override { std::filesystem::remove_all(folder); }

    RecordedDto recorded() const {
        RecordedDto item;
        item.url = folder;
        item.uploadItem.osVersion = "6.1.0";
        item.uploadItem.appVersion = "0.1.0";
        // The sizes 5 and 2 match the bytes written above, "video" and "[]".
        item.uploadItem.files = {{"capture.mp4", 5, "video", std::nullopt},
                                 {"mouse_path.json", 2, "mouse_path", std::nullopt}};
        return item;
    }

    // Only the named files get an upload address. Passing just capture.mp4 leaves mouse_path.json
    // without one.
    static UploadFilesInfoDto answer(std::vector<std::string> withAddress = {"capture.mp4",
                                                                             "mouse_path.json"}) {
        UploadFilesInfoDto created;
        created.uid = "rec-9";
        created.openEditorUrl = "https://app.example/go/open-recording/ws-1/rec-9";
        for (const auto& name : withAddress) {
            created.uploads.push_back({name, "https://api.example/api/upload/rec-9/" + name});
        }
        return created;
    }

    // The recording handed over with the three workspaces listed.
    void readyToUpload() {
        model->setRecordedItem(recorded());
        service->answerWorkspaces(kThreeWorkspaces);
    }

    // Upload pressed and the recording created: the files are being sent.
    ScriptedUploadService::UploadCall& uploading() {
        // Asserts exactly one create and one upload call. The returned reference points into
        // uploadCalls, so a later push into that vector can invalidate it.
        model->upload();
        EXPECT_EQ(service->creates.size(), 1u);
        service->creates.back().completion(answer());
        EXPECT_EQ(service->uploadCalls.size(), 1u);
        return service->uploadCalls.back();
    }

    // Virtual time moves only on advance(), so the status icon, built on this loop, steps only
    // when a test advances it.
    fnd::VirtualMainLoop loop;
    std::shared_ptr<RecordingCoordinator> coordinator = std::make_shared<RecordingCoordinator>();
    std::shared_ptr<StatusBarIconUpdater> iconUpdater =
        std::make_shared<StatusBarIconUpdater>(loop);
    std::shared_ptr<ScriptedUploadService> service = std::make_shared<ScriptedUploadService>();
    std::vector<int> trayProgress;
    std::vector<std::string> opened;
    bool signedIn = true;
    std::filesystem::path folder;
    std::shared_ptr<UploadViewModel> model;
};

// Walks kAllCaptureTypes, so the picker order, the wire values and the label keys are checked
// together.
TEST(CaptureTypeTest, EveryCaseHasItsWireValueAndLabelKeyInPickerOrder) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"productHowTo", "upload.view.input.capture.variant.product-how-to"},
        {"newFeature", "upload.view.input.capture.variant.new-feature"},
        {"knowledgeBase", "upload.view.input.capture.variant.knowledge-base"},
        {"frequentlyAskedQuestion", "upload.view.input.capture.variant.frequently-asked-question"},
        {"customerOnboarding", "upload.view.input.capture.variant.customer-onboarding"},
        {"employeeTraining", "upload.view.input.capture.variant.employee-training"},
        {"supportTicket", "upload.view.input.capture.variant.support-ticket"},
        {"other", "upload.view.input.capture.variant.other"}};
    std::vector<std::pair<std::string, std::string>> actual;
    for (const CaptureType type : kAllCaptureTypes) {
        actual.emplace_back(rawValue(type), localizationKey(type));
    }
    EXPECT_EQ(actual, expected);
}

// Building the model alone starts exactly one workspace fetch.
TEST_F(UploadViewModelTest, StartsIdleWithTheDefaultsAndAsksForTheWorkspacesOnce) {
    EXPECT_EQ(model->state.value(), State::idle);
    EXPECT_EQ(model->captureType.value(), CaptureType::productHowTo);
    EXPECT_EQ(model->name.value(), "");
    EXPECT_EQ(model->progress.value(), 0);
    // {"", "-1"} is the placeholder workspace that stands while no workspace is listed.
    EXPECT_EQ(model->currentWorkspace.value(), (UploadWorkspaceInfoDto{"", "-1"}));
    EXPECT_FALSE(model->uploadedRecording.value());
    EXPECT_EQ(service->workspaceFetches.size(), 1u);
}

TEST_F(UploadViewModelTest, TheFirstListedWorkspaceBecomesCurrentAndNoneDisablesUpload) {
    struct Case {
        const char* name;
        std::optional<std::vector<UploadWorkspaceInfoDto>> answer;
        UploadWorkspaceInfoDto current;
        bool canUpload;
    };
    const Case cases[] = {
        {"three workspaces", kThreeWorkspaces, {"Demo workspace", "ws-1"}, true},
        {"an empty list", std::vector<UploadWorkspaceInfoDto>{}, {"", "-1"}, false},
        {"a failed fetch", std::nullopt, {"", "-1"}, false},
    };
    // Each case runs on the same model, so every case must leave it back on the form with no fetch
    // pending.
    for (const auto& each : cases) {
        model->setRecordedItem(recorded());
        service->answerWorkspaces(each.answer);
        EXPECT_EQ(model->currentWorkspace.value(), each.current) << each.name;
        // A failed fetch publishes an empty list, the same as an empty answer.
        EXPECT_EQ(model->workspacesUpdater.value(),
                  each.answer.value_or(std::vector<UploadWorkspaceInfoDto>{}))
            << each.name;
        EXPECT_EQ(model->canUpload(), each.canUpload) << each.name;
        // Without a real workspace, upload starts no create and the state stays idle.
        model->upload();
        EXPECT_EQ(service->creates.size(), each.canUpload ? 1u : 0u) << each.name;
        EXPECT_EQ(model->state.value(), each.canUpload ? State::processing : State::idle)
            << each.name;
        service->creates.clear();
        model->setRecordedItem(recorded());  // back to the form
        // Answers the fetch that setRecordedItem just started, so no request carries over into the
        // next case.
        service->answerWorkspaces(std::nullopt);
    }
}

TEST_F(UploadViewModelTest, UploadSendsTheTypedTitleTheKindsWireValueToTheChosenWorkspace) {
    readyToUpload();
    model->name.send("Checkout flow");
    model->captureType.send(CaptureType::supportTicket);
    model->chooseWorkspace(kThreeWorkspaces[1]);
    model->upload();
    // While processing, a repeated press is ignored, so only one recording is created.
    model->upload();  // a second quick press starts nothing more
    ASSERT_EQ(service->creates.size(), 1u);
    EXPECT_EQ(service->creates[0].workspaceUid, "ws-2");
    EXPECT_EQ(service->creates[0].info.title, "Checkout flow");
    EXPECT_EQ(service->creates[0].info.type, "supportTicket");
    // The file list is passed unchanged from the recorded item.
    EXPECT_EQ(service->creates[0].info.files, recorded().uploadItem.files);

    service->creates[0].completion(answer());
    ASSERT_EQ(service->uploadCalls.size(), 1u);
    EXPECT_EQ(service->uploadCalls[0].folder, folder);
    EXPECT_EQ(service->uploadCalls[0].info.title, "Checkout flow");
    EXPECT_EQ(service->uploadCalls[0].uploads, answer().uploads);
    // uploadedRecording holds the service's answer as soon as the create succeeds, before any file
    // is sent.
    EXPECT_EQ(model->uploadedRecording.value(), answer());
}

TEST_F(UploadViewModelTest, ProgressShowsAtMost99UntilTheSuccessfulReportThenTheFolderGoes) {
    readyToUpload();
    auto& call = uploading();
    trayProgress.clear();
    // Reports of 1, 50 and 100 show as 1, 50 and 99: 100 is held at 99 until the upload reports
    // success.
    for (const int percent : {1, 50, 100}) {
        call.progress(percent);
    }
    EXPECT_EQ(trayProgress, (std::vector<int>{1, 50, 99}));
    EXPECT_EQ(model->progress.value(), 99);
    // displayProgress is the percentage over 100, so 99 reads as 0.99.
    EXPECT_DOUBLE_EQ(model->displayProgress.value(), 0.99);
    EXPECT_EQ(model->state.value(), State::processing);
    EXPECT_TRUE(std::filesystem::exists(folder));

    // Only the successful completion brings progress to 100, shows 1.0 and deletes the recording's
    // folder.
    call.completion(true);
    EXPECT_EQ(model->state.value(), State::complete);
    EXPECT_EQ(model->progress.value(), 100);
    EXPECT_DOUBLE_EQ(model->displayProgress.value(), 1.0);
    EXPECT_EQ(trayProgress.back(), 100);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "uploaded: the recording leaves the disk";
    EXPECT_FALSE(model->isUploading());
}

TEST_F(UploadViewModelTest, TheStatusIconStepsEveryHalfSecondWhileUploadingAndStopsAtTheEnd) {
    readyToUpload();
    auto& call = uploading();
    std::vector<std::string> icons;
    // Five half-second steps show frames 0, 1, 2 and 3, then wrap back to 0.
    for (int step = 0; step < 5; ++step) {
        loop.advance(0.5);
        icons.push_back(iconUpdater->iconName.value());
    }
    EXPECT_EQ(icons,
              (std::vector<std::string>{"icon.statusbar.sequence.0", "icon.statusbar.sequence.1",
                                        "icon.statusbar.sequence.2", "icon.statusbar.sequence.3",
                                        "icon.statusbar.sequence.0"}));
    call.completion(true);
    EXPECT_EQ(iconUpdater->iconName.value(), "icon.statusbar");
    // After completion, two seconds pass with the plain icon unchanged, which shows that the
    // animation timer stopped.
    loop.advance(2.0);
    EXPECT_EQ(iconUpdater->iconName.value(), "icon.statusbar");
    EXPECT_EQ(iconUpdater->value(), 0);
}

TEST_F(UploadViewModelTest, AFailedUploadKeepsTheFolderAndTryAgainSendsEverythingAgain) {
    readyToUpload();
    model->name.send("Checkout flow");
    // A failed upload keeps the files on disk so that Try again can send them.
    uploading().completion(false);
    EXPECT_EQ(model->state.value(), State::error);
    EXPECT_TRUE(std::filesystem::exists(folder / "capture.mp4"));
    EXPECT_EQ(iconUpdater->iconName.value(), "icon.statusbar");

    // Try again resets progress to 0 and creates a new recording with the same title, instead of
    // reusing the failed one.
    model->upload();  // "Try again": a new recording on the service
    EXPECT_EQ(model->state.value(), State::processing);
    EXPECT_EQ(model->progress.value(), 0);
    ASSERT_EQ(service->creates.size(), 2u);
    EXPECT_EQ(service->creates[1].info.title, "Checkout flow");
    service->creates[1].completion(answer());
    ASSERT_EQ(service->uploadCalls.size(), 2u);
    service->uploadCalls[1].completion(true);
    EXPECT_EQ(model->state.value(), State::complete);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(UploadViewModelTest, ARefusedCreateShowsTheErrorAndAsksToSignInOnlyWhenSignedOut) {
    for (const bool sessionLeft : {false, true}) {
        coordinator->calls.clear();
        service->creates.clear();
        readyToUpload();
        model->upload();
        // Set between upload and the refusal, so the model reads the sign-in state only when the
        // create fails.
        signedIn = sessionLeft;  // the service clears the session when it refuses
        service->creates.back().completion(std::nullopt);
        EXPECT_EQ(model->state.value(), State::error) << sessionLeft;
        EXPECT_FALSE(model->uploadedRecording.value()) << sessionLeft;
        EXPECT_FALSE(model->isUploading()) << sessionLeft;
        EXPECT_EQ(iconUpdater->iconName.value(), "icon.statusbar") << sessionLeft;
        // Two half-second ticks pass without a frame change.
        loop.advance(1.0);
        EXPECT_EQ(iconUpdater->iconName.value(), "icon.statusbar") << "the animation stopped";
        EXPECT_TRUE(std::filesystem::exists(folder)) << sessionLeft;
        // The create fails with signedIn reading false, which expects showAuthorization; when it
        // reads true, the coordinator gets no call.
        EXPECT_EQ(coordinator->calls, sessionLeft ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"showAuthorization"});
    }
}

TEST_F(UploadViewModelTest, AFileWithoutAddressShowsTheErrorAtOnceAndTheFinalReportEndsIt) {
    readyToUpload();
    model->upload();
    // The service reports the file without address at once, from inside uploadFiles.
    service->creates[0].completion(answer({"capture.mp4"}));
    ASSERT_EQ(service->uploadCalls.size(), 1u);
    auto& call = service->uploadCalls[0];
    // The first failure arrives while the other file is still sending. The state shows error, but
    // isUploading stays true and upload() is refused.
    call.completion(false);
    EXPECT_EQ(model->state.value(), State::error);
    EXPECT_TRUE(model->isUploading()) << "the other file is still being sent";
    model->upload();
    EXPECT_EQ(service->creates.size(), 1u) << "no second attempt while the first one sends";

    call.progress(40);
    EXPECT_EQ(model->progress.value(), 40);
    EXPECT_EQ(trayProgress.back(), 40);
    // The final report ends the attempt, keeps the folder and lets Try again create a new
    // recording.
    call.completion(false);
    EXPECT_EQ(model->state.value(), State::error);
    EXPECT_FALSE(model->isUploading());
    EXPECT_TRUE(std::filesystem::exists(folder));
    model->upload();
    EXPECT_EQ(service->creates.size(), 2u) << "after the final report, Try again works";
}

TEST_F(UploadViewModelTest, LaunchEditorOpensTheServicesAddressOrTheOneBuiltFromTheIdentifiers) {
    struct Case {
        const char* name;
        std::optional<std::string> openEditorUrl;
        std::string expected;
    };
    const Case cases[] = {
        {"the service's address", "https://app.example/go/open-recording/ws-1/rec-9?x=1",
         "https://app.example/go/open-recording/ws-1/rec-9?x=1"},
        {"no address", std::nullopt, "https://app.example/go/open-recording/ws-1/rec-9"},
        {"not an address", "not a url", "https://app.example/go/open-recording/ws-1/rec-9"},
        {"not a web address", "file:///etc/passwd",
         "https://app.example/go/open-recording/ws-1/rec-9"},
    };
    readyToUpload();
    model->launchEditor();
    // Before any create succeeds there is no recording uid, so nothing opens.
    EXPECT_TRUE(opened.empty()) << "nothing exists on the service yet";
    for (const auto& each : cases) {
        opened.clear();
        auto created = answer();
        created.openEditorUrl = each.openEditorUrl;
        model->uploadedRecording.send(created);
        model->launchEditor();
        EXPECT_EQ(opened, std::vector<std::string>{each.expected}) << each.name;
    }
    opened.clear();
    // Even with an uploaded recording, the placeholder workspace leaves nothing to open.
    model->chooseWorkspace(UploadViewModel::placeholderWorkspace());
    model->launchEditor();
    EXPECT_TRUE(opened.empty()) << "no workspace";
}

TEST_F(UploadViewModelTest, ACompletionWhileTheWindowIsHiddenIsShownWhenItComesBack) {
    readyToUpload();
    auto& call = uploading();
    EXPECT_EQ(model->shownState.value(), State::processing);
    // While the window is hidden, shownState keeps its last value as state moves on.
    model->setWindowHidden(true);
    call.completion(true);
    EXPECT_EQ(model->state.value(), State::complete);
    EXPECT_EQ(model->shownState.value(), State::processing) << "not before the window shows";
    // Showing the window catches shownState up, and hiding and showing it again keeps complete.
    model->setWindowHidden(false);
    EXPECT_EQ(model->shownState.value(), State::complete);
    model->setWindowHidden(true);
    model->setWindowHidden(false);
    EXPECT_EQ(model->shownState.value(), State::complete);
}

TEST_F(UploadViewModelTest, ANewRecordingClearsTheNameKeepsTheKindAndWorkspaceAndAsksAgain) {
    readyToUpload();
    model->name.send("First");
    model->captureType.send(CaptureType::other);
    model->chooseWorkspace(kThreeWorkspaces[2]);
    uploading().completion(false);
    trayProgress.clear();
    const auto fetchesBefore = service->workspaceFetches.size();
    model->setRecordedItem(recorded());
    EXPECT_EQ(model->state.value(), State::idle);
    EXPECT_EQ(model->name.value(), "");
    EXPECT_EQ(model->progress.value(), 0);
    // Clearing the form reports a single 0 to the status item.
    EXPECT_EQ(trayProgress, std::vector<int>{0});
    EXPECT_EQ(model->captureType.value(), CaptureType::other);
    EXPECT_EQ(model->currentWorkspace.value(), kThreeWorkspaces[2]);
    // Each new recording asks for the workspaces again, while the kind and the chosen workspace
    // carry over.
    EXPECT_EQ(service->workspaceFetches.size(), fetchesBefore + 1);
}

TEST_F(UploadViewModelTest, ALateReportOfThePreviousRecordingLeavesTheNewOneAlone) {
    readyToUpload();
    auto& call = uploading();
    const auto first = folder;
    // A sibling folder for the second recording. It is removed at the end because the fixture
    // removes only its own folder.
    const auto second = folder.string() + "-next";
    std::filesystem::create_directories(second);
    auto next = recorded();
    next.url = second;
    model->setRecordedItem(next);
    call.progress(60);
    // Progress and success for the earlier recording do not touch the new form, yet the earlier
    // folder is still deleted because the report belongs to it.
    call.completion(true);
    EXPECT_EQ(model->state.value(), State::idle) << "the form of the new recording stays";
    EXPECT_EQ(model->progress.value(), 0);
    EXPECT_FALSE(std::filesystem::exists(first)) << "the first recording arrived";
    EXPECT_TRUE(std::filesystem::exists(second));
    std::filesystem::remove_all(second);
}

TEST_F(UploadViewModelTest, CancelAndNewRecordingCloseTheWindowAndBringTheSelectionBack) {
    model->cancel();
    model->newRecording();
    // Each call closes the upload window first. newRecording also asks the selection to reset.
    EXPECT_EQ(coordinator->calls,
              (std::vector<std::string>{"closeUpload", "showRecordSelection force", "closeUpload",
                                        "showRecordSelection force reset"}));
}

}  // namespace
}  // namespace mw::test
