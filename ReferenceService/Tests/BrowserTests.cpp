/*
 * Drives Chromium through CdpBrowser against a test service to check the browser side. Covered are
 * the sign-in form returning to a recorder callback, the sign-in page after a failed and then a
 * good attempt, the editor playing a real video under click, key, path and screenshot overlays,
 * and the editor loading a very long, partly uploaded recording with malformed input events. Files
 * are uploaded with Content-Range PUTs before the browser opens the editor. Page state is read
 * back by evaluating JavaScript that returns JSON.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "ReferenceService/Core/Tls/DevCertificateAuthority.h"
#include "ReferenceService/Tests/Support/CdpBrowser.h"
#include "ReferenceService/Tests/Support/ChildProcess.h"
#include "ReferenceService/Tests/Support/TestService.h"

namespace mws::test {
namespace {

using nlohmann::json;

// Reads in binary mode so the PNG and MP4 bytes reach the upload bodies unchanged.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Stands in for the recorder's callback address: a plain loopback page that keeps the
// session id it was opened with.
class CallbackReceiver {
public:
    // The handler stores session_id under the mutex and then notifies waiters. The port is picked
    // on loopback at bind time, and listening runs on its own thread, so the constructor returns
    // once the socket is bound.
    CallbackReceiver() {
        server_.Get("/callback", [this](const httplib::Request& request,
                                        httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                sessionId_ = request.get_param_value("session_id");
            }
            received_.notify_all();
            response.set_content("<!DOCTYPE html><title>back in the recorder</title>", "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // Waits until the listen thread reports the server running before stopping it, so the stop
    // reaches a listening server and join can return.
    ~CallbackReceiver() {
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/callback"; }
    // Returns as soon as the callback has been hit, or whatever is held, possibly nothing, once
    // the timeout passes. The predicate also covers a call that arrived before the wait began.
    std::optional<std::string> sessionId(std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        received_.wait_for(lock, timeout, [this] { return sessionId_.has_value(); });
        return sessionId_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable received_;
    std::optional<std::string> sessionId_;
};

// With MWS_BROWSER_SCREENSHOTS=DIR set, the pages the tests reach are saved there as PNGs, to
// look at what the browser showed.
void saveScreenshotIfAsked(CdpBrowser& browser, const std::string& page, const std::string& name) {
    // Does nothing unless the variable is set; otherwise it writes the PNG under the given name in
    // that folder, replacing any earlier file.
    const char* folder = std::getenv("MWS_BROWSER_SCREENSHOTS");
    if (!folder) {
        return;
    }
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        << browser.screenshotPng(page);
}

class ServiceBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        // When no binary is found, GTEST_SKIP skips the test body, so startBrowser, which
        // dereferences binary_, is reached only after a binary was found.
        binary_ = CdpBrowser::chromium();
        if (!binary_) {
            GTEST_SKIP() << "Chromium is not installed (/usr/bin/chromium); install the "
                            "'chromium' package to run the browser tests";
        }
    }

    std::unique_ptr<CdpBrowser> startBrowser(TestService& service) {
        // The browser gets the fixture's profile folder and the base64 SHA-256 of the public key
        // in the service's server certificate.
        return std::make_unique<CdpBrowser>(*binary_, profile_.path(),
                                            DevCertificateAuthority::spkiSha256Base64(
                                                service.service().tlsFiles().serverCertificate));
    }

    // Fills the sign-in form in the page and submits it; returns when the next page loaded.
    void submitSignIn(CdpBrowser& browser, const std::string& page, const TestUser& user) {
        // Values go through json(...).dump() so the e-mail and password land in the script as
        // quoted, escaped JavaScript strings. The click is deferred with setTimeout, so the
        // evaluation returns true before the form is sent; the wait then catches the next load.
        browser.evaluate(
            page,
            "document.getElementById('email').value = " + json(user.email).dump() +
                "; document.getElementById('password').value = " + json(user.password).dump() +
                "; setTimeout(() => document.getElementById('signin').click(), 0); true");
        browser.waitForEvent(page, "Page.loadEventFired");
    }

    std::optional<std::filesystem::path> binary_;
    TempDirectory profile_;
};

TEST_F(ServiceBrowserTest, SigningInThroughTheFormReturnsToTheCallbackWithASessionId) {
    CallbackReceiver callback;
    // The service is given the receiver's loopback address as its callback, so a successful
    // sign-in must end on that page.
    TestService service({false, callback.url()});
    TestUser alice = service.addUser("alice@example.com");
    auto browser = startBrowser(service);
    std::string page = browser->openPage();

    browser->navigate(page, service.url("/auth/login?action=recorder"));
    submitSignIn(*browser, page, alice);

    std::optional<std::string> sessionId = callback.sessionId(std::chrono::seconds(20));
    ASSERT_TRUE(sessionId) << browser->log();
    ASSERT_FALSE(sessionId->empty());
    std::string location = browser->evaluate(page, "location.href");
    // The final address must be exactly the callback with one session_id parameter, and that id
    // must then work as a session cookie for /me.
    EXPECT_EQ(location, callback.url() + "?session_id=" + *sessionId);
    CurlClient curl = service.client();
    HttpAnswer me =
        curl.get(service.url("/api/auth/session/me"), {CurlClient::cookieHeader(*sessionId)});
    EXPECT_EQ(me.status, 200);
}

// The recorder's own scheme: the browser hands the callback over and keeps its page, which
// must then tell the latest attempt's outcome, not an earlier failure.
TEST_F(ServiceBrowserTest, TheSignInPageShowsTheLatestAttemptOnly) {
    TestService service({false, "marlowind://auth/callback"});
    TestUser alice = service.addUser("alice@example.com");
    auto browser = startBrowser(service);
    std::string page = browser->openPage();
    // state=abc must survive the sign-in and reappear on the open-recorder link.
    browser->navigate(page, service.url("/auth/login?action=recorder&state=abc"));
    // A copy of the user with a wrong password makes the first attempt fail with the same e-mail.
    TestUser wrong = alice;
    wrong.password = "not the password";
    submitSignIn(*browser, page, wrong);
    const std::string failed = browser->evaluate(page, "document.body.innerText");
    EXPECT_NE(failed.find("Wrong e-mail or password."), std::string::npos) << failed;

    submitSignIn(*browser, page, alice);
    const std::string signedIn = browser->evaluate(page, "document.body.innerText");
    // The same page must drop the earlier error and show the signed-in text.
    EXPECT_EQ(signedIn.find("Wrong e-mail or password."), std::string::npos) << signedIn;
    EXPECT_NE(signedIn.find("You are signed in"), std::string::npos) << signedIn;
    const std::string link =
        browser->evaluate(page, "document.getElementById('open-recorder').href");
    EXPECT_EQ(link.rfind("marlowind://auth/callback?session_id=", 0), 0u) << link;
    EXPECT_NE(link.find("&state=abc"), std::string::npos) << link;
}

// A two-second H.264 MP4 and two PNGs made with the ffmpeg command.
struct RecordingFiles {
    std::map<std::string, std::string> bytes;
};

RecordingFiles makeRecordingFiles(const std::filesystem::path& folder) {
    // Each call is prefixed with flags for quiet output and overwriting; a nonzero exit throws
    // with ffmpeg's stderr, so the failure shows the reason.
    auto ffmpeg = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"});
        ChildProcess::Result result = ChildProcess::run(arguments);
        if (result.exitCode != 0) {
            throw std::runtime_error("ffmpeg failed: " + result.standardError);
        }
    };
    // A 2-second 320x240 test pattern at 25 fps in baseline H.264 with yuv420p. +faststart moves
    // the index to the front of the file for a browser's video element.
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "2", "-c:v", "libx264",
            "-pix_fmt", "yuv420p", "-profile:v", "baseline", "-movflags", "+faststart",
            (folder / "capture.mp4").string()});
    // Two single-frame 160x120 images whose names carry the times 500 and 1200 that their metadata
    // repeats.
    ffmpeg({"-f", "lavfi", "-i", "color=c=orange:size=160x120", "-frames:v", "1",
            (folder / "screenshot_500.png").string()});
    ffmpeg({"-f", "lavfi", "-i", "color=c=teal:size=160x120", "-frames:v", "1",
            (folder / "screenshot_1200.png").string()});
    RecordingFiles files;
    for (const char* name : {"capture.mp4", "screenshot_500.png", "screenshot_1200.png"}) {
        files.bytes[name] = contentsOf(folder / name);
    }
    // Five pointer samples; the second and third numbers of each row form the expected path "20,20
    // 60,40 100,80 150,120 240,200".
    files.bytes["mouse_path.json"] =
        "[\n[0, 20, 20, 0],\n[300, 60, 40, 0],\n[500, 100, 80, 0],\n[900, 150, 120, 0],\n"
        "[1200, 240, 200, 0]\n]";
    auto element = R"("element" : {"type" : "AXButton", "title" : "Save", "value" : "",
        "label" : "", "rect" : {"left" : 90, "top" : 70, "width" : 40, "height" : 20}})";
    // All four events share one button element. Events 11 at 500 ms and 14 at 1200 ms become the
    // two expected clicks at (100,80) and (240,200). Event 12 at 560 ms adds no click. The
    // eventCode 20 entry at 1500 ms is the single key marker.
    files.bytes["input_events.json"] =
        std::string("[\n") + R"({"time" : 500, "x" : 100, "y" : 80, "event" : 11, )" + element +
        "},\n" + R"({"time" : 560, "x" : 100, "y" : 80, "event" : 12, )" + element + "},\n" +
        R"({"time" : 1200, "x" : 240, "y" : 200, "event" : 14, )" + element + "},\n" +
        R"({"time" : 1500, "eventCode" : 20, "keycode" : 0, "keyCharacter" : "a", "x" : 240, "y" : 200, )" +
        element + "}\n]";
    return files;
}

TEST_F(ServiceBrowserTest, TheEditorPlaysTheVideoAndDrawsTheClicksOverIt) {
    TestService service;
    TestUser alice = service.addUser("alice@example.com");
    RecordingFiles files = makeRecordingFiles(profile_.path());

    // The described size is the real byte count, so one PUT of bytes 0 to size-1 completes the
    // file.
    json video = describedFile(
        "capture.mp4", static_cast<std::int64_t>(files.bytes["capture.mp4"].size()), "video");
    video["metadata"] = {
        {"recordingType", "display"}, {"width", 320},     {"height", 240},   {"captureWidth", 320},
        {"captureHeight", 240},       {"scaleFactor", 1}, {"duration", 2000}};
    std::vector<json> described = {video};
    for (const char* name :
         {"mouse_path.json", "input_events.json", "screenshot_500.png", "screenshot_1200.png"}) {
        std::string type = std::string(name).find("screenshot") == 0 ? "screenshot"
                           : std::string(name) == "mouse_path.json"  ? "mouse_path"
                                                                     : "input_events";
        json file = describedFile(name, static_cast<std::int64_t>(files.bytes[name].size()), type);
        if (type == "screenshot") {
            file["metadata"] = {{"width", 160},
                                {"height", 120},
                                {"time", std::string(name) == "screenshot_500.png" ? 500 : 1200}};
        }
        described.push_back(file);
    }
    std::string session = service.signIn(alice);
    CreatedRecording recording =
        service.createRecording(session, alice.workspace.uid, uploadInfo(described));
    {
        CurlClient curl = service.client();
        for (const auto& [name, bytes] : files.bytes) {
            HttpAnswer answer =
                curl.put(recording.uploadUrls.at(name), bytes,
                         {"Content-Range: bytes 0-" + std::to_string(bytes.size() - 1) + "/" +
                          std::to_string(bytes.size())});
            ASSERT_EQ(answer.status, 200) << name;
        }
    }

    auto browser = startBrowser(service);
    std::string page = browser->openPage();
    const std::string editorPath = recording.answer["openEditorUrl"];
    // Not signed in yet: the editor sends the browser to the form, which returns to it.
    browser->navigate(page, editorPath);
    ASSERT_EQ(browser->evaluate(page, "location.pathname").get<std::string>(), "/auth/login");
    submitSignIn(*browser, page, alice);
    ASSERT_EQ(browser->evaluate(page, "location.href").get<std::string>(), editorPath);

    // Waits for editorReady and starts the video muted, which browsers let play() start without a
    // user gesture. It polls every 20 ms until 0.3 s have played and waits for each screenshot to
    // decode. It then returns the viewBox, the click circles, the timeline marker counts, the path
    // points and each screenshot's source and natural width.
    json state = browser->evaluate(page, R"((async () => {
        await window.editorReady;
        const video = document.getElementById('player');
        video.muted = true;
        await video.play();
        await new Promise((resolve) => {
            const check = () => (video.currentTime > 0.3 ? resolve() : setTimeout(check, 20));
            check();
        });
        const images = [...document.querySelectorAll('#screenshots img')];
        await Promise.all(images.map((image) => image.decode()));
        return {
            playedSeconds: video.currentTime,
            videoWidth: video.videoWidth,
            videoHeight: video.videoHeight,
            viewBox: document.getElementById('overlay').getAttribute('viewBox'),
            clicks: [...document.querySelectorAll('#overlay circle.click')].map(
                (c) => [Number(c.getAttribute('cx')), Number(c.getAttribute('cy')), Number(c.dataset.time)]),
            timelineClicks: document.querySelectorAll('#timeline .click-marker').length,
            timelineKeys: document.querySelectorAll('#timeline .key-marker').length,
            pathPoints: document.querySelector('#overlay polyline.path').getAttribute('points'),
            screenshots: images.map((image) => [image.getAttribute('src').split('/').pop(), image.naturalWidth]),
        };
    })())");
    saveScreenshotIfAsked(*browser, page, "editor.png");
    EXPECT_GT(state["playedSeconds"].get<double>(), 0.3) << state.dump();
    EXPECT_EQ(state["videoWidth"], 320);
    EXPECT_EQ(state["videoHeight"], 240);
    // The viewBox follows the 320x240 video, and each screenshot's width is the 160 pixels ffmpeg
    // produced.
    EXPECT_EQ(state["viewBox"], "0 0 320 240");
    EXPECT_EQ(state["clicks"], json::parse("[[100, 80, 500], [240, 200, 1200]]"));
    EXPECT_EQ(state["timelineClicks"], 2);
    EXPECT_EQ(state["timelineKeys"], 1);
    EXPECT_EQ(state["pathPoints"], "20,20 60,40 100,80 150,120 240,200");
    EXPECT_EQ(state["screenshots"],
              json::parse(R"([["screenshot_500.png", 160], ["screenshot_1200.png", 160]])"));
}

// A two-hour recording (a pointer position every 1/60 s) whose upload stopped before the video
// arrived, with input events as a careless or hostile writer may leave them.
TEST_F(ServiceBrowserTest, TheEditorShowsALongIncompleteRecordingAndReadsOddEventsSafely) {
    TestService service;
    TestUser alice = service.addUser("alice@example.com");
    // 2 × 60 × 60 × 60 = 432000 points. Index i is at i*1000/60 ms in integer arithmetic, so the
    // last one (431999) falls at 7199983 ms, the duration the editor must report without a video.
    // Coordinates cycle through 0-319 and 0-239.
    constexpr int kPoints = 2 * 60 * 60 * 60;
    std::string path = "[";
    for (int index = 0; index < kPoints; ++index) {
        const int time = index * 1000 / 60;
        path += (index > 0 ? ",[" : "[") + std::to_string(time) + "," +
                std::to_string(index % 320) + "," + std::to_string(index % 240) + ",0]";
    }
    path += "]";
    // Events with a numeric element type, an array title, a null label and an object value, an
    // element given as a string, and a numeric title; the expected list below shows how each is
    // rendered.
    const std::string events = R"([
        {"time": 1000, "eventCode": 20, "keycode": 53, "keyCharacter": "\u001b", "x": 1, "y": 1,
         "element": {"type": 7, "title": ["x"], "label": null, "value": {}}},
        {"time": 1200, "x": 5, "y": 5, "event": 11, "element": "not an element"},
        {"time": 1500, "eventCode": 20, "keycode": 36, "keyCharacter": "\r", "x": 1, "y": 1,
         "element": {"type": "AXTextField", "title": "Name", "label": "no label"}},
        {"time": 5000, "x": 9, "y": 9, "event": 11, "element": {"type": "AXButton", "title": 3}}
    ])";
    std::string session = service.signIn(alice);
    // Described as 5000 bytes but never uploaded, so the recording stays at 2 of 3 files.
    json video = describedFile("capture.mp4", 5000, "video");
    video["metadata"] = {{"width", 320}, {"height", 240}, {"duration", 7200000}};
    CreatedRecording recording = service.createRecording(
        session, alice.workspace.uid,
        uploadInfo(
            {video,
             describedFile("mouse_path.json", static_cast<std::int64_t>(path.size()), "mouse_path"),
             describedFile("input_events.json", static_cast<std::int64_t>(events.size()),
                           "input_events")}));
    {
        CurlClient curl = service.client();
        const std::map<std::string, const std::string*> uploads = {{"mouse_path.json", &path},
                                                                   {"input_events.json", &events}};
        for (const auto& [name, bytes] : uploads) {
            // Each file is sent in 8 MiB pieces, each with its own Content-Range; any answer below
            // 400 counts as success, not only 200.
            const std::size_t chunk = 8u * 1024u * 1024u;
            for (std::size_t first = 0; first < bytes->size(); first += chunk) {
                const std::size_t length = std::min(chunk, bytes->size() - first);
                HttpAnswer answer = curl.put(
                    recording.uploadUrls.at(name), bytes->substr(first, length),
                    {"Content-Range: bytes " + std::to_string(first) + "-" +
                     std::to_string(first + length - 1) + "/" + std::to_string(bytes->size())});
                ASSERT_LT(answer.status, 400) << name << " at " << first;
            }
        }
    }

    auto browser = startBrowser(service);
    std::string page = browser->openPage();
    // next=%2F is an encoded "/", so the sign-in lands on the recordings list, which must mark the
    // single recording as unfinished.
    browser->navigate(page, service.url("/auth/login?next=%2F"));
    submitSignIn(*browser, page, alice);
    // The list says the upload did not finish.
    json listed = browser->evaluate(
        page, "[...document.querySelectorAll('.recordings li')].map((li) => li.textContent)");
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_NE(listed[0].get<std::string>().find("upload did not finish"), std::string::npos)
        << listed.dump();
    browser->navigate(page, recording.answer["openEditorUrl"].get<std::string>());
    // A rejected editorReady is caught, so a load failure comes back as an error string plus the
    // title instead of an exception. Otherwise the script seeks to 1300 ms and reads the event
    // list, the events marked current and the incomplete notice, which is empty when hidden.
    json state = browser->evaluate(page, R"((async () => {
        let error = null;
        const editor = await window.editorReady.catch((e) => { error = String(e); return null; });
        if (!editor) return { error, title: document.getElementById('title').textContent };
        editor.seek(1300);
        const current = [...document.querySelectorAll('#events li.current')].map((li) => li.textContent);
        return {
            error,
            durationMs: editor.durationMs,
            pathLength: editor.path.length,
            events: [...document.querySelectorAll('#events li')].map((li) => li.textContent),
            current,
            incomplete: document.getElementById('incomplete').hidden ? '' :
                document.getElementById('incomplete').textContent,
        };
    })())");
    saveScreenshotIfAsked(*browser, page, "long-editor.png");
    ASSERT_TRUE(state["error"].is_null()) << state.dump();
    EXPECT_EQ(state["pathLength"], kPoints);
    EXPECT_EQ(state["durationMs"], 7199983);  // the last pointer position: the video never came
    // Element details appear only where they are text: "in AXTextField Name" without its label,
    // "on AXButton" without its numeric title, and nothing for the numeric type or the string
    // element.
    EXPECT_EQ(state["events"], json::parse(R"([
        "1.000 s key Escape",
        "1.200 s left click at 5, 5",
        "1.500 s key Return in AXTextField Name",
        "5.000 s left click at 9, 9 on AXButton"
    ])"))
        << state.dump();
    // At 1.3 s: what happened in the last 0.6 s, not the Return key still to come.
    EXPECT_EQ(state["current"],
              json::parse(R"(["1.000 s key Escape", "1.200 s left click at 5, 5"])"));
    EXPECT_EQ(
        state["incomplete"],
        "This recording's upload did not finish: 2 of 3 files arrived. Missing: capture.mp4.");
}

}  // namespace
}  // namespace mws::test
