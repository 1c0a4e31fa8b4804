// The upload window in the application as it runs in the tray (the application model, the
// coordinator, the Qt window system on Xvfb, the status item's menu), uploading over HTTPS to
// the reference service, which each test starts with its own data folder and fault plan. The
// recording is a folder with its manifest, handed over as a finished recording is; the window
// is used with real pointer and keyboard input (XTest), its controls found by accessible name.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Logging/Log.h"
#include "Marlowind/App/Delegate/AppDelegateModel.h"
#include "Marlowind/App/Delegate/MarlowindApp.h"
#include "Marlowind/App/Tests/Fakes/FakeAppSettings.h"
#include "Marlowind/App/Tests/Fakes/FakeServices.h"
#include "Marlowind/App/Windowing/platform/qt/Tests/QtTestDesktop.h"
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Session/AuthorizationService.h"
#include "Marlowind/Service/Session/SessionCallback.h"
#include "Marlowind/Service/Tests/Support/RandomBytes.h"
#include "Marlowind/Service/Tests/Support/ReferenceServiceProcess.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"
#include "Marlowind/Service/Upload/ManifestEntry.h"
#include "Marlowind/Service/Upload/UploadInfoFactory.h"
#include "Marlowind/Service/Upload/UploadService.h"
#include "Marlowind/Views/StatusItem/StatusItemView.h"
#include "Marlowind/Views/Upload/QuitDuringUploadQuestion.h"
#include "Marlowind/Views/ViewCatalogue.h"
#include "Tests/Support/Waiting.h"

#ifndef MARLOWIND_SCREENSHOT_DIR
#error "MARLOWIND_SCREENSHOT_DIR must name the folder for the pictures of the screens"
#endif

namespace mw {
namespace {

using test::ReferenceServiceProcess;
using State = UploadViewModel::StateMode;
// Widget searches run over every widget in the application, so this title is what tells the upload
// window's controls apart from the tray menu and the sign-in window.
constexpr const char* kWindowTitle = "Upload Your Recording";

// A recording's folder as the recorder leaves it: a video of two chunks and more, the pointer
// path and input events, a click screenshot, and the manifest describing them.
RecordedDto makeRecording(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    // With the default replace option, the folder ends up with owner read, write and execute and
    // no access for anyone else.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"capture.mp4", test::randomBytes(9 * 1024 * 1024 + 4321, 7)},
        {"mouse_path.json", R"([{"x":10,"y":20,"time":0,"cursor":1}])"},
        {"input_events.json", R"([{"type":11,"x":10,"y":20,"time":40}])"},
        {"screenshot_40.png", test::randomBytes(3000, 11)},
    };
    for (const auto& [name, bytes] : files) {
        // The stream is a temporary that is closed at the end of the statement, so file_size below
        // sees every byte written.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    const auto size = [&](const char* name) {
        return std::to_string(std::filesystem::file_size(folder / name));
    };
    // The sizes are read back from disk, so the manifest always matches the files. The temporary
    // stream is closed before readFile opens the manifest again.
    std::ofstream(folder / ManifestEntry::kFileName)
        << R"([{"filename":"capture.mp4","filesize":)" << size("capture.mp4")
        << R"(,"type":"video","width":1280,"height":720,"captureWidth":1280,"captureHeight":720,)"
        << R"("scaleFactor":1,"duration":3000},{"filename":"mouse_path.json","filesize":)"
        << size("mouse_path.json")
        << R"(,"type":"mouse_path"},{"filename":"input_events.json","filesize":)"
        << size("input_events.json")
        << R"(,"type":"input_events"},{"filename":"screenshot_40.png","filesize":)"
        << size("screenshot_40.png")
        << R"(,"type":"screenshot","width":200,"height":150,"time":40}])";
    RecordedDto recorded;
    recorded.url = folder;
    // The upload info comes from the parsed manifest, as it would for a recording the recorder has
    // just finished.
    recorded.uploadItem = UploadInfoFactory::makeUploadInfo(
        ManifestEntry::readFile(folder / ManifestEntry::kFileName),
        UploadFileInfoMetadataDto::RecordingType::display, UploadInfoFactory::kLinuxRecorderOs,
        "6.1.0", "0.1.0");
    return recorded;
}

class UploadWindowTest : public ::testing::Test {
protected:
    UploadWindowTest() : desktop(testing::QtTestDesktop::shared()) {
        // The process id and the test name make the folder unique to each test and run; removing
        // it first clears anything an earlier run left behind.
        root = std::filesystem::temp_directory_path() /
               ("mw-upload-window-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        service = std::make_unique<ReferenceServiceProcess>(root / "data");
        // The server variables are set before the HTTP session, the keychain and the model exist.
        environment.set("MW_SERVER", std::nullopt);
        environment.set("MW_API_HOST", service->host());
        environment.set("MW_WEB_HOST", service->host());
        registerViews(desktop.views());
        // The session is given the service's CA file for its HTTPS requests to the reference
        // service.
        http = std::make_shared<CurlHttpSession>(
            desktop.mainLoop(), CurlHttpSession::Configuration{service->caFile().string()});
        keychain = std::make_shared<KeychainManager>(std::make_shared<InMemorySecretStore>(), log);
        // Signing in comes before the model is built, so the session id is already in the keychain
        // when the authorization service is made.
        sessionId = signIn();
        // The model gets fakes for settings, permissions, the updater, the main menu and the
        // devices. Terminations are counted instead of exiting, opened URLs are recorded, and
        // uploads use the real HTTP session and keychain. The quit hook counts each question and
        // still shows the real one.
        model = std::make_shared<AppDelegateModel>(AppDelegateModelEnvironment{
            desktop.mainLoop(), desktop.windowSystem(), application, [this] { return settings; },
            [this](std::shared_ptr<AppSettingsProtocol>) { return permissions; },
            [this] { return AuthorizationService::make(http, keychain); },
            [this] { return updater; }, [this] { return mainMenu; },
            [] { return std::make_shared<test::FakeCaptureDeviceManager>(); },
            [] { return std::make_shared<test::FakeAudioManager>(); },
            [] { return std::make_shared<fnd::Log>(fnd::Log::Category::coordinator); },
            [this] { ++terminations; }, [this](const std::string& url) { opened.push_back(url); },
            "https://" + service->host(),
            [this]() -> std::shared_ptr<UploadServiceProtocol> {
                return UploadService::make(http, keychain, desktop.mainLoop(),
                                           std::make_shared<fnd::Log>(fnd::Log::Category::network));
            },
            [this] {
                ++quitQuestions;
                return askToQuitDuringUpload();
            }});
        app = std::make_unique<MarlowindApp>(desktop.mainLoop(), model);
        app->buildScene();
        statusItem = std::make_unique<StatusItemView>(
            app->statusBarIconUpdater(), model->statusBarViewModel(), model->mainMenuViewModel(),
            std::make_shared<UserPictureModel>(http));
        // Every icon name is kept in a set, so a test can tell the tray stepped through icons and
        // not only see the last one.
        iconSubscription = app->statusBarIconUpdater()->iconName.sink(
            [this](const std::string& name) { icons.insert(name); });
        app->delegate().applicationDidFinishLaunching();
        // The callback tells the app that the status item has appeared.
        statusItem->show([this] { app->statusItemDidAppear(); });
        EXPECT_TRUE(waitUntil([&] { return upload() != nullptr; })) << "the window set-up ran";
        // The recording is made only after the set-up, inside this test's own root.
        recorded = makeRecording(root / "recording");
    }

    ~UploadWindowTest() override {
        // Closing the windows through the coordinator, when there is one, comes before anything is
        // released.
        if (const auto& coordinator = model->coordinator()) {
            coordinator->closeUpload();
            coordinator->closeAuthorization();
            coordinator->closeRecordSelection();
        }
        // The condition never holds, so this only keeps Qt and the transfers running for 0.3 s.
        waitUntil([] { return false; }, 0.3);  // lets the last transfers wind down
        // Release goes from the tray view down to the model, and the service goes before root is
        // removed, since root holds the service's data folder.
        statusItem.reset();
        app.reset();
        model.reset();
        service.reset();
        std::filesystem::remove_all(root);
    }

    std::string signIn() {
        std::ostringstream printed;
        // Anything the sign-in prints is collected for the failure message. On failure an empty id
        // is stored, so the tests go on and fail later.
        const auto id = SessionCallback::sessionId({service->signInCallbackAddress()}, printed);
        EXPECT_TRUE(id && !id->empty()) << printed.str();
        keychain->setSessionId(id.value_or(""));
        return id.value_or("");
    }

    const std::shared_ptr<UploadViewModel>& upload() {
        // Needs the coordinator to exist; the constructor waits for this to be non-null.
        return model->coordinator()->uploadViewModel();
    }

    // Lets Qt and the transfers run until `condition` holds.
    bool waitUntil(const std::function<bool()>& condition, double seconds = 30.0) {
        return testsupport::waitFor(
            [&] {
                // Each poll handles Qt events for at most 5 ms before testing the condition again.
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                return condition();
            },
            seconds);
    }

    // The finished recording reaches the window, which comes up with the workspaces listed.
    void handOver() {
        // The recording is set before the window is shown. The wait then proves the workspaces
        // came from the service, because the picker shows the demo workspace.
        upload()->setRecordedItem(recorded);
        model->coordinator()->showUpload();
        ASSERT_TRUE(waitUntil([&] {
            const auto* picker = visible<QComboBox>("Workspace");
            return picker && picker->currentText() == "Demo workspace";
        })) << shown();
    }

    template <class Widget>
    Widget* visible(const std::string& accessibleName) {
        // Returns the first visible widget of the type with that exact accessible name, from any
        // window; windowShows adds the title check.
        for (QWidget* each : QApplication::allWidgets()) {
            auto* widget = qobject_cast<Widget*>(each);
            if (widget && widget->isVisible() &&
                widget->accessibleName().toStdString() == accessibleName) {
                return widget;
            }
        }
        return nullptr;
    }

    // What the upload window shows, for failure messages: the accessible names of its
    // visible controls.
    std::string shown() {
        std::string names;
        for (QWidget* each : QApplication::allWidgets()) {
            // Only named, visible widgets whose top-level window has the upload title are listed.
            if (each->isVisible() && !each->accessibleName().isEmpty() &&
                each->window()->windowTitle() == kWindowTitle) {
                names += "'" + each->accessibleName().toStdString() + "' ";
            }
        }
        return names;
    }

    bool windowShows(const std::string& name) {
        QWidget* found = visible<QWidget>(name);
        return found && found->window()->windowTitle() == kWindowTitle;
    }

    // A click with the pointer in the middle of the control (XTest).
    void click(const std::string& accessibleName) {
        QWidget* widget = nullptr;
        // Waits up to 10 s for a visible, enabled control, so clicks on controls that appear after
        // a reply from the service do not fail at once.
        ASSERT_TRUE(waitUntil(
            [&] {
                widget = visible<QWidget>(accessibleName);
                return widget != nullptr && widget->isEnabled();
            },
            10.0))
            << "no enabled '" << accessibleName << "': " << shown();
        // mapToGlobal turns the control's centre into screen coordinates. --sync waits for the
        // pointer to arrive before button 1 is clicked, and processEvents then lets Qt handle the
        // input.
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        desktop.run({"xdotool", "mousemove", "--sync", std::to_string(centre.x()),
                     std::to_string(centre.y()), "click", "1"});
        QApplication::processEvents();
    }

    // A picture of the window as it is now, for review (build/.../screenshots/upload-*.png).
    void savePicture(const std::string& name) {
        QWidget* any = nullptr;
        // The loop does not stop early, so the last matching top-level window is the one pictured.
        for (QWidget* each : QApplication::topLevelWidgets()) {
            if (each->isVisible() && each->windowTitle() == kWindowTitle) {
                any = each;
            }
        }
        ASSERT_TRUE(any) << "no upload window to picture";
        std::filesystem::create_directories(MARLOWIND_SCREENSHOT_DIR);
        const auto path =
            std::filesystem::path(MARLOWIND_SCREENSHOT_DIR) / ("upload-" + name + ".png");
        EXPECT_TRUE(any->grab().save(QString::fromStdString(path.string()))) << path;
    }

    // Once the question is up, clicks its button `name` (from a timer: the question holds the
    // GUI thread in its own event loop). A question that never comes is closed after 10 s so
    // the test goes on and fails.
    void answerQuestionWith(const std::string& name) {
        // The timer has no parent and deletes itself with deleteLater once it clicks or gives up.
        // It must be started before the triggering call, because that call blocks inside the
        // question's loop, where the timer still fires.
        auto* timer = new QTimer;
        auto waited = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [this, timer, waited, name] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The button is looked up among all widgets once a message box is the active modal
            // widget.
            QWidget* button = box ? visible<QAbstractButton>(name) : nullptr;
            if (button) {
                const QPoint centre = button->mapToGlobal(button->rect().center());
                desktop.run({"xdotool", "mousemove", "--sync", std::to_string(centre.x()),
                             std::to_string(centre.y()), "click", "1"});
            } else if (++*waited < 100) {
                return;
            } else if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "no '" << name << "' in the question";
                modal->close();
            }
            timer->stop();
            timer->deleteLater();
        });
        timer->start(100);
    }

    // The tray menu's entry of the signed-in user (in the submenu with the log-out title).
    QAction* userEntry() {
        // The user entry is the first action of the submenu titled "Log Out", and only a non-empty
        // submenu counts.
        for (QAction* action : statusItem->menu().actions()) {
            if (action->menu() && action->isVisible() && action->text() == "Log Out" &&
                !action->menu()->actions().isEmpty()) {
                return action->menu()->actions().front();
            }
        }
        return nullptr;
    }

    std::string uploadEntryText() {
        // The tray menu's first action is the upload entry; the menu must not be empty.
        return statusItem->menu().actions().front()->text().toStdString();
    }

    std::string sha256(const std::filesystem::path& file) {
        const auto line = desktop.run({"sha256sum", file.string()});
        // sha256sum prints the hash and then the path, so the hash is everything before the first
        // space.
        return line.substr(0, line.find(' '));
    }

    // Every file the recording lists, as the service stored it, has the source's bytes.
    void expectStoredAsSent(const std::map<std::string, std::string>& sourceHashes) {
        const auto recording = upload()->uploadedRecording.value();
        ASSERT_TRUE(recording);
        for (const auto& [name, hash] : sourceHashes) {
            // The service keeps each file under recordings/<uid>/<filename> in its data folder.
            EXPECT_EQ(sha256(service->dataDirectory() / "recordings" / recording->uid / name), hash)
                << name;
        }
    }

    // Must run before an upload succeeds, because a finished upload removes the recording's
    // folder.
    std::map<std::string, std::string> sourceHashes() {
        std::map<std::string, std::string> hashes;
        for (const auto& file : recorded.uploadItem.files) {
            hashes[file.filename] = sha256(recorded.url / file.filename);
        }
        return hashes;
    }

    testing::QtTestDesktop& desktop;
    test::ScopedEnvironment environment;
    std::filesystem::path root;
    std::unique_ptr<ReferenceServiceProcess> service;
    std::ostringstream log;
    std::shared_ptr<CurlHttpSession> http;
    std::shared_ptr<KeychainManager> keychain;
    std::string sessionId;
    // Built from desktop, which is declared and initialised before it.
    Application application{desktop.windowSystem()};
    std::shared_ptr<test::FakeAppSettings> settings = std::make_shared<test::FakeAppSettings>();
    std::shared_ptr<test::FakePermissionsManager> permissions =
        std::make_shared<test::FakePermissionsManager>();
    std::shared_ptr<test::FakeSoftwareUpdater> updater =
        std::make_shared<test::FakeSoftwareUpdater>();
    std::shared_ptr<test::FakeMainMenuManager> mainMenu =
        std::make_shared<test::FakeMainMenuManager>();
    // The two counters and `opened` are filled by the model's termination, quit-question and
    // open-URL hooks.
    int terminations = 0;
    int quitQuestions = 0;
    std::vector<std::string> opened;
    std::shared_ptr<AppDelegateModel> model;
    std::unique_ptr<MarlowindApp> app;
    std::unique_ptr<StatusItemView> statusItem;
    std::set<std::string> icons;
    // The subscription handle is kept for the fixture's lifetime.
    fnd::Cancellable iconSubscription;
    RecordedDto recorded;
};

// The demo user's picture (a teal disc) comes from the service into the menu's user entry.
TEST_F(UploadWindowTest, TheTrayMenuShowsTheSignedInUsersPicture) {
    const auto tealPixels = [](const QIcon& icon) {
        const QImage image =
            icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += pixel.alpha() > 200 && std::abs(pixel.red() - 0x2e) < 24 &&
                         std::abs(pixel.green() - 0x7d) < 24 && std::abs(pixel.blue() - 0x6b) < 24;
            }
        }
        return count;
    };
    QAction* entry = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        entry = userEntry();
        // Polled, because the picture comes from the service some time after the entry itself.
        return entry != nullptr && tealPixels(entry->icon()) > 40;
    })) << (entry ? "the entry shows no picture" : "no user entry");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text().toStdString(), "demo@marlowind.local");
}

TEST_F(UploadWindowTest, ARecordingUploadsFromTheWindowAndTheServiceStoresTheSameBytes) {
    const auto hashes = sourceHashes();
    // Each chunk waits a little at the service, so the tray can be watched during the upload.
    service->setFaults(R"({"faults":[{"endpoint":"upload","stallMs":700,"apply":"after"}]})");
    handOver();
    click("Name your recording");
    // xdotool types into the focused field with 30 ms between keys, and the wait checks that the
    // text reached the view model.
    desktop.run({"xdotool", "type", "--delay", "30", "Checkout flow"});
    ASSERT_TRUE(waitUntil([&] { return upload()->name.value() == "Checkout flow"; }))
        << upload()->name.value();
    auto* kind = visible<QComboBox>("What is it for?");
    ASSERT_TRUE(kind) << shown();
    kind->setFocus();
    // End selects the last item, so the expected CaptureType::other must be the last kind in the
    // list.
    desktop.run({"xdotool", "key", "End"});  // the keyboard picks the last kind
    ASSERT_TRUE(waitUntil([&] { return upload()->captureType.value() == CaptureType::other; }));
    savePicture("form");

    click("Upload");
    std::set<std::string> entries;
    bool pictured = false;
    // Each poll records the tray's upload entry text, and the first poll with progress above zero
    // saves the progress picture.
    ASSERT_TRUE(waitUntil([&] {
        entries.insert(uploadEntryText());
        if (!pictured && upload()->progress.value() > 0) {
            pictured = true;
            savePicture("progress");
        }
        return upload()->state.value() == State::complete;
    })) << shown();
    EXPECT_TRUE(waitUntil([&] { return windowShows("Your recording is uploaded"); })) << shown();
    savePicture("complete");

    // The tray showed a percentage and stepped its icon while the files went out.
    const bool percentShown = std::any_of(entries.begin(), entries.end(), [](const auto& text) {
        // rfind with position 0 only matches at the start, so this is a starts-with test combined
        // with a trailing percent sign.
        return text.rfind("Uploading… ", 0) == 0 && text.back() == '%';
    });
    EXPECT_TRUE(percentShown) << "entries seen: " << entries.size();
    EXPECT_TRUE(icons.count("icon.statusbar.sequence.0") &&
                icons.count("icon.statusbar.sequence.1"))
        << icons.size() << " icons";
    // After the upload, the tray goes back to its idle text and its plain icon.
    EXPECT_EQ(uploadEntryText(), "All recordings uploaded");
    EXPECT_EQ(app->statusBarIconUpdater()->iconName.value(), "icon.statusbar");

    expectStoredAsSent(hashes);
    // A successful upload removes the recording's folder.
    EXPECT_FALSE(std::filesystem::exists(recorded.url)) << "uploaded: the folder is gone";

    click("Open in the Editor");
    const auto recording = upload()->uploadedRecording.value();
    ASSERT_TRUE(recording && recording->openEditorUrl);
    // The editor link is opened through the model's open-URL hook, recorded exactly once.
    EXPECT_EQ(opened, std::vector<std::string>{*recording->openEditorUrl});
    EXPECT_NE(recording->openEditorUrl->find("/go/open-recording/"), std::string::npos);
}

TEST_F(UploadWindowTest, AChunkFailingBeyondItsRetriesShowsTheErrorKeepsTheFolderAndTryAgainWorks) {
    const auto hashes = sourceHashes();
    // Every attempt at chunk 1 of the video answers 500, so the upload ends in the error state.
    service->setFaults(
        R"({"faults":[{"endpoint":"upload","filename":"capture.mp4","chunk":1,"status":500}]})");
    handOver();
    click("Upload");
    ASSERT_TRUE(waitUntil([&] { return windowShows("Unable upload files"); })) << shown();
    savePicture("error");
    // The failed upload keeps the folder, and the tray no longer counts it as uploading.
    EXPECT_TRUE(std::filesystem::exists(recorded.url / "capture.mp4"));
    EXPECT_EQ(uploadEntryText(), "All recordings uploaded");

    // Clearing the faults before "Try again" lets the same recording go through in full.
    service->setFaults(R"({"faults":[]})");
    click("Try again");
    ASSERT_TRUE(waitUntil([&] { return windowShows("Your recording is uploaded"); })) << shown();
    expectStoredAsSent(hashes);
    EXPECT_FALSE(std::filesystem::exists(recorded.url));
}

TEST_F(UploadWindowTest, TheWindowClosedMidUploadComesBackFromTheTrayAndShowsTheCompletion) {
    // Each chunk stalls 1.5 s, long enough to close the window and bring it back before the upload
    // ends.
    service->setFaults(R"({"faults":[{"endpoint":"upload","stallMs":1500,"apply":"after"}]})");
    handOver();
    click("Upload");
    ASSERT_TRUE(waitUntil([&] { return windowShows("Upload progress"); })) << shown();
    visible<QWidget>("Upload progress")->window()->close();  // the window manager's close
    ASSERT_TRUE(waitUntil([&] { return !visible<QWidget>("Upload progress"); }));
    EXPECT_TRUE(upload()->isUploading()) << "closing the window does not stop the upload";

    // The tray's entry shows how far it got and brings the window back.
    ASSERT_TRUE(waitUntil([&] { return statusItem->menu().actions().front()->isEnabled(); }))
        << uploadEntryText();
    statusItem->menu().actions().front()->trigger();
    ASSERT_TRUE(waitUntil([&] { return windowShows("Upload progress"); })) << shown();

    // Closed again, the upload ends unseen; the window shows the outcome when it is back.
    visible<QWidget>("Upload progress")->window()->close();
    ASSERT_TRUE(waitUntil([&] { return upload()->state.value() == State::complete; }));
    // The model is complete while the shown state stays at processing, because the window is
    // hidden.
    EXPECT_EQ(upload()->shownState.value(), State::processing) << "held back while hidden";
    app->delegate().applicationShouldHandleReopen();  // what a second launch asks for
    EXPECT_TRUE(waitUntil([&] { return windowShows("Your recording is uploaded"); })) << shown();
}

TEST_F(UploadWindowTest, SignedOutBeforeTheUploadTheSignInWindowComesAndTheRecordingStays) {
    handOver();
    // The session ends on the service (signed out elsewhere).
    const auto ended = desktop.run({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                    "--cacert", service->caFile().string(), "-X", "POST", "-H",
                                    "Cookie: mw.sid=" + sessionId, "-H", "Content-Length: 0",
                                    "https://" + service->host() + "/api/auth/session/logout"});
    ASSERT_EQ(ended, "200");
    click("Upload");
    ASSERT_TRUE(waitUntil([&] { return windowShows("Unable upload files"); })) << shown();
    // The rejected upload shows its error, and the coordinator brings up the authorization window.
    EXPECT_TRUE(waitUntil([&] {
        const auto window = model->coordinator()->window(UIConstants::Window::authorization);
        return window && window->isVisible();
    })) << "the sign-in window asks to sign in again";
    EXPECT_TRUE(std::filesystem::exists(recorded.url / "capture.mp4"));

    // Signed in again (the browser's callback), "Try again" uploads the same recording.
    std::ostringstream printed;
    const auto again = SessionCallback::sessionId({service->signInCallbackAddress()}, printed);
    ASSERT_TRUE(again) << printed.str();
    // The new session id goes to the app as a browser callback would deliver it, and the sign-in
    // window then closes.
    app->delegate().handleSessionCallback(*again);
    ASSERT_TRUE(waitUntil([&] {
        const auto window = model->coordinator()->window(UIConstants::Window::authorization);
        return window && !window->isVisible();
    }));
    click("Try again");
    EXPECT_TRUE(waitUntil([&] { return windowShows("Your recording is uploaded"); })) << shown();
    EXPECT_FALSE(std::filesystem::exists(recorded.url));
}

TEST_F(UploadWindowTest, QuittingDuringAnUploadAsksFirstAndTheRecordingStays) {
    service->setFaults(R"({"faults":[{"endpoint":"upload","stallMs":1500,"apply":"after"}]})");
    handOver();
    // Quit is the last action of the tray menu.
    QAction* quit = statusItem->menu().actions().back();
    ASSERT_EQ(quit->text().toStdString(), "Quit Marlowind");
    click("Upload");
    ASSERT_TRUE(waitUntil([&] { return windowShows("Upload progress"); })) << shown();

    // The answer is scheduled before the trigger, because trigger only returns once the question
    // is answered.
    answerQuestionWith("Keep Uploading");
    quit->trigger();  // returns once the question is answered
    EXPECT_EQ(quitQuestions, 1);
    EXPECT_EQ(terminations, 0) << "the user keeps uploading";
    EXPECT_TRUE(upload()->isUploading());

    answerQuestionWith("Quit");
    quit->trigger();
    EXPECT_EQ(quitQuestions, 2);
    EXPECT_EQ(terminations, 1);
    // Quitting mid-upload terminates the app once and leaves the recording's files in place.
    EXPECT_TRUE(std::filesystem::exists(recorded.url / "capture.mp4"));
}

}  // namespace
}  // namespace mw
