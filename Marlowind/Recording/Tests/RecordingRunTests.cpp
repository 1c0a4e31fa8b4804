/*
 * Tests RecordingRun against a scripted backend factory that offers two displays, one window and
 * one microphone. It also supplies a simulated screen that emits frames and an in-memory writer
 * whose journal the tests read afterwards. The first tests call prepare() and the blocking
 * record() directly, and a wait closure decides when to stop. DrivenRunTest instead drives start,
 * pause, resume, finish and discard through a real main loop and checks that each answer arrives
 * on that loop. Every test gets a fresh temporary root whose "out" subfolder is the requested
 * output directory, and most checks are about whether that folder exists and what it holds.
 */
#include "Marlowind/Recording/RecordingRun.h"

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Time/HostClock.h"
#include "RadidudaRozCaptureLib/CursorTracker/CursorTracker.h"
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedMediaWriter.h"
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedScreen.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace mw {
namespace {

namespace fs = std::filesystem;

// Two 1280x720 displays side by side, a window on the second whose window manager frame is
// 0x500, and one microphone. The recorder gets the simulated screen (frames at 30 per second
// of real time from the start of the recording) and the in-memory writer.
class ScriptedBackends final : public CaptureBackendFactory {
public:
    // Only kClientID is listed in content(), so a request naming kFrameID is found only through
    // the mapping in clientWindowFor.
    static constexpr std::uint32_t kFrameID = 0x500;
    static constexpr std::uint32_t kClientID = 0x501;

    rrc::ShareableContent content() override {
        // The no-desktop case expects this exact text back as the SetupError message from
        // prepare().
        if (noDesktop) {
            throw std::runtime_error("cannot open the X display");
        }
        rrc::ShareableContent content;
        content.displays.push_back(display(1, fnd::Rect(0, 0, 1280, 720)));
        // The second display begins at x=1280, so the window at x=1400 lies on it, and display 2
        // is the one whose edge the area case crosses.
        content.displays.push_back(display(2, fnd::Rect(1280, 0, 1280, 720)));
        rrc::ShareableWindow window;
        window.windowID = kClientID;
        window.frame = fnd::Rect(1400, 100, 400, 300);
        window.title = "Notes";
        content.windows.push_back(window);
        return content;
    }
    std::uint32_t clientWindowFor(std::uint32_t windowID) override {
        // Any other ID passes through unchanged, so an unknown ID such as 0x999 reaches the lookup
        // as given and is refused there.
        return windowID == kFrameID ? kClientID : windowID;
    }
    std::vector<rrc::AudioSourceInfo> microphones() override {
        return {{"alsa_input.usb-mic", "USB Microphone"}};
    }
    bool hasAccessibilityBus() const override { return false; }
    rrc::ScreenRecorderEnvironment makeEnvironment(fnd::MainLoop& mainLoop,
                                                   bool /*withMicrophone*/) override {
        // Each call replaces the screen, so stopCount() read later belongs to the most recent
        // environment.
        screen = std::make_unique<rrc::SimulatedScreen>(mainLoop);
        const fnd::HostTime now = fnd::MonotonicHostClock::shared().now();
        // Frames run for 60 s at 30 per second, so every test here, all far shorter than a minute,
        // has frames for as long as it records.
        screen->addFrames(now, now.addingSeconds(60), 30);
        return rrc::ScreenRecorderEnvironment{
            mainLoop,
            fnd::MonotonicHostClock::shared(),
            trust,
            screen->factory(),
            rrc::SimulatedMediaWriter::factory(journal),
            rrc::makeSerialQueueFactory(),
            rrc::CursorTracker::factory(),
            [](const std::string&,
               const std::string&) -> std::unique_ptr<rrc::AudioRecorderProtocol> {
                // The factory ignores withMicrophone, so any run that builds an audio recorder
                // fails with this error.
                throw std::runtime_error("no microphone in this test");
            }};
    }

    bool noDesktop = false;
    std::unique_ptr<rrc::SimulatedScreen> screen;
    // The same journal is handed to every writer this factory makes, so calls() gathers entries
    // from all runs in one test.
    std::shared_ptr<rrc::SimulatedMediaWriter::Journal> journal =
        std::make_shared<rrc::SimulatedMediaWriter::Journal>();

private:
    class Trusted final : public rrc::AccessibilityTrustProtocol {
    public:
        // Reports the process as trusted whatever the argument is.
        bool isProcessTrusted(bool) const override { return true; }
    };

    static rrc::ShareableDisplay display(std::uint32_t id, fnd::Rect frame) {
        rrc::ShareableDisplay display;
        display.displayID = id;
        display.frame = frame;
        display.width = 1280;
        display.height = 720;
        // Both displays get the same 1280x720 mode; only their frames differ.
        display.currentMode = rrc::DisplayMode{1280, 720, 1280, 720};
        return display;
    }

    Trusted trust;
};

class RecordingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/RecordingRunTest.XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so the array holds the created path after the
        // call. A null return means no folder was made, and the ASSERT ends SetUp.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The output folder is not created here. Tests check that the run makes it only once a
        // request is valid, or refuses one that already holds files.
        output = root_ / "out";
    }
    // Removes the root together with anything under it, including a recording folder that a test
    // expects to be kept.
    void TearDown() override { fs::remove_all(root_); }

    RecordingRun::Request request() const {
        RecordingRun::Request request;
        // Only the output directory is set, so each case starts from the Request defaults and
        // changes one field.
        request.outputDirectory = output.string();
        return request;
    }

    fs::path root_;
    fs::path output;
    ScriptedBackends backends;
};

TEST_F(RecordingRunTest, RequestsTheDesktopCannotRecordAreRefusedBeforeTheFolderExists) {
    struct Case {
        const char* name;
        void (*change)(RecordingRun::Request&);
        bool noDesktop;
        std::string message;
    };
    // Each case changes one request field, or sets noDesktop, and expects prepare() to fail with
    // that exact message.
    const Case cases[] = {
        {"unknown display", [](RecordingRun::Request& r) { r.displayID = 7; }, false,
         "no display 7 (see marlowind list displays)"},
        {"unknown window",
         [](RecordingRun::Request& r) {
             r.kind = RecordingRun::TargetKind::window;
             r.windowID = 0x999;
         },
         false, "no window 0x999 on screen (see marlowind list windows)"},
        {"area past the second display's edge",
         [](RecordingRun::Request& r) {
             r.kind = RecordingRun::TargetKind::area;
             r.displayID = 2;
             r.area = fnd::Rect(1200, 700, 100, 50);
         },
         false, "the area lies outside display 2 (1280x720 points)"},
        {"unknown microphone", [](RecordingRun::Request& r) { r.microphoneId = "usb-mic-9"; },
         false, "no microphone \"usb-mic-9\" is connected (see marlowind list microphones)"},
        {"no desktop", [](RecordingRun::Request&) {}, true, "cannot open the X display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // backends is shared by all cases, so noDesktop is set on every pass, which also resets it
        // to false after the last case that sets it.
        backends.noDesktop = c.noDesktop;
        RecordingRun::Request r = request();
        c.change(r);
        RecordingRun run(r, backends);
        try {
            run.prepare();
            // Reached only if prepare() returns normally. Exception types other than SetupError
            // are not caught and fail the test.
            ADD_FAILURE() << "prepared";
        } catch (const RecordingRun::SetupError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        // After every refusal the output folder must still be absent, so validation has to finish
        // before any folder is created.
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(RecordingRunTest, AFolderThatIsNotEmptyIsRefused) {
    fs::create_directory(output, root_);
    std::ofstream(output / "notes.txt") << "mine";
    RecordingRun run(request(), backends);
    // A folder that already holds a file is refused, and the check below requires the user's file
    // to survive the refusal.
    EXPECT_THROW(run.prepare(), RecordingRun::SetupError);
    EXPECT_TRUE(fs::exists(output / "notes.txt"));
}

TEST_F(RecordingRunTest, AWindowFrameNamesItsClientAndAPreparedRunThatNeverRecordsLeavesNothing) {
    {
        RecordingRun::Request r = request();
        r.kind = RecordingRun::TargetKind::window;
        // The request names the window manager frame, not the client; prepare() succeeds only
        // through clientWindowFor.
        r.windowID = ScriptedBackends::kFrameID;
        RecordingRun run(r, backends);
        run.prepare();
        EXPECT_EQ(run.folderPath(), output.string());
        EXPECT_TRUE(fs::is_directory(output));
    }
    // The run was destroyed at the end of the block after preparing but never recording, and the
    // folder it made must be gone.
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(RecordingRunTest, ARecordingEndsWhenAskedToStopAndKeepsItsFolderAndManifest) {
    RecordingRun run(request(), backends);
    run.prepare();
    // Stops on the first wait after the first frame reached the writer.
    std::atomic<int> waits{0};
    // record() blocks and keeps calling the closure with a time-out. The closure sleeps at most 50
    // ms and returns true, which asks the run to stop, once the journal holds an "append".
    const RecordingRun::Recorded recorded = run.record(
        [&](double timeoutSeconds) {
            ++waits;
            std::this_thread::sleep_for(
                std::chrono::duration<double>(std::min(timeoutSeconds, 0.05)));
            for (const std::string& call : backends.journal->calls()) {
                if (call == "append") {
                    return true;
                }
            }
            return false;
        },
        {}, {});
    EXPECT_GT(waits.load(), 0);
    EXPECT_FALSE(backends.journal->appended().empty());
    const std::vector<std::string> calls = backends.journal->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "finishWriting"), calls.end());
    // Stopping must stop the simulated screen exactly once.
    EXPECT_EQ(backends.screen->stopCount(), 1);
    std::ifstream manifest(output / "manifest.json");
    ASSERT_TRUE(manifest.good());
    const std::string written((std::istreambuf_iterator<char>(manifest)),
                              std::istreambuf_iterator<char>());
    // The manifest file must equal the returned JSON followed by one newline, and the text must
    // begin with '['.
    EXPECT_EQ(written, recorded.manifestJson + "\n");
    EXPECT_EQ(recorded.manifestJson.front(), '[');
}

TEST_F(RecordingRunTest, APauseOnTheTimelineLeavesItsLengthOutOfTheFileAndTheDurationEndsIt) {
    RecordingRun::Request r = request();
    r.durationSeconds = 0.8;
    // Per the comment below, the pair is read as a pause starting at 0.1 s that lasts 0.3 s.
    r.pauses = {{0.1, 0.3}};
    RecordingRun run(r, backends);
    run.prepare();
    run.record(
        [](double timeoutSeconds) {
            // The closure always sleeps the whole time-out and never asks to stop, so only
            // durationSeconds can end the recording.
            std::this_thread::sleep_for(std::chrono::duration<double>(timeoutSeconds));
            return false;
        },
        {}, {});
    const std::vector<std::string> calls = backends.journal->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "finishWriting"), calls.end());
    // 0.8 s from the start with 0.3 s paused leave at most 0.5 s (and a frame) in the file,
    // however late the first frame came.
    const std::optional<fnd::MediaTime> fileDuration = backends.journal->fileDuration();
    ASSERT_TRUE(fileDuration.has_value());
    EXPECT_GT((fileDuration->nanoseconds() / 1e9), 0.0);
    // The bound works out to 0.8 − 0.3 = 0.5 s, plus one frame of 1/30 ≈ 0.033 s, which is about
    // 0.533 s.
    EXPECT_LE((fileDuration->nanoseconds() / 1e9), 0.5 + 1.0 / 30);
    EXPECT_TRUE(fs::exists(output / "manifest.json"));
}

// The application's way: the run's answers come on the application's main loop while it runs.
class DrivenRunTest : public RecordingRunTest {
protected:
    // Runs the loop until `done` is set or 20 s passed; false on the time-out.
    bool runUntilDone() {
        // This is a backstop: if end() has not run within 20 s, quit() stops the loop and done is
        // still false.
        loop.asyncAfter(20.0, [this] { loop.quit(); });
        loop.run();
        return done;
    }
    // Calls `then` on the loop once `condition` holds, looking every 10 ms.
    void when(std::function<bool()> condition, std::function<void()> then) {
        // A condition that already holds runs `then` at once, without going through the loop.
        if (condition()) {
            then();
            return;
        }
        // Copies of both closures are captured, so the retry keeps working after this call
        // returns. There is no limit of its own; runUntilDone's time-out bounds it.
        loop.asyncAfter(0.01, [this, condition, then] { when(condition, then); });
    }
    void end() {
        // done is set before quit() so that runUntilDone reports success.
        done = true;
        loop.quit();
    }

    fnd::RealMainLoop loop;
    bool done = false;
};

TEST_F(DrivenRunTest, StartPauseResumeAndFinishAnswerOnTheMainLoop) {
    // This constructor takes the loop, and the run's answers are expected on it; the run itself is
    // shared so the nested closures can reach it.
    auto run = std::make_shared<RecordingRun>(request(), backends, loop);
    // The "no answer" start value tells a callback that was never called apart from one called
    // with no failure.
    std::optional<std::string> startFailure = "no answer";
    std::string manifest;
    std::optional<std::string> finishFailure = "no answer";
    run->start([&](const std::optional<std::string>& failure) {
        EXPECT_TRUE(loop.isCurrent());
        startFailure = failure;
        EXPECT_EQ(run->folderPath(), output.string());
        when([&] { return run->elapsedSeconds() > 0.1; },
             [&] {
                 run->pause();
                 const double paused = run->elapsedSeconds();
                 // After 0.2 s of pause, elapsed time must be unchanged to within 1 ms; only then
                 // are resume and finish called.
                 loop.asyncAfter(0.2, [&, paused] {
                     EXPECT_NEAR(run->elapsedSeconds(), paused, 0.001) << "the time stands";
                     run->resume();
                     run->finish(
                         [&](const std::string& json, const std::optional<std::string>& finished) {
                             manifest = json;
                             finishFailure = finished;
                             end();
                         });
                 });
             });
    });
    ASSERT_TRUE(runUntilDone());
    EXPECT_EQ(startFailure, std::nullopt);
    EXPECT_EQ(finishFailure, std::nullopt);
    EXPECT_EQ(manifest.front(), '[');
    EXPECT_TRUE(fs::exists(output / "manifest.json"));
    const std::vector<std::string> calls = backends.journal->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "finishWriting"), calls.end());
    // Dropping the last reference to a finished run must not remove its folder or manifest.
    run.reset();
    EXPECT_TRUE(fs::exists(output / "manifest.json")) << "a finished recording keeps its folder";
}

TEST_F(DrivenRunTest, ADiscardedRunLeavesNoFolderAndAFailedStartSaysWhy) {
    auto run = std::make_shared<RecordingRun>(request(), backends, loop);
    std::optional<std::string> discardFailure = "no answer";
    run->start([&](const std::optional<std::string>&) {});
    // Asked for at once: it runs after the start, which it stops.
    run->discard([&](const std::optional<std::string>& failure) {
        discardFailure = failure;
        end();
    });
    ASSERT_TRUE(runUntilDone());
    EXPECT_EQ(discardFailure, std::nullopt);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(backends.screen->stopCount(), 1);

    // done is cleared so the second runUntilDone waits for its own end() call.
    done = false;
    RecordingRun::Request gone = request();
    // A display frame at x=5000 matches neither display in content(), so start fails with the
    // message checked below.
    gone.displayFrame = fnd::Rect(5000, 0, 100, 100);
    auto failing = std::make_shared<RecordingRun>(gone, backends, loop);
    std::optional<std::string> startFailure;
    failing->start([&](const std::optional<std::string>& failure) {
        startFailure = failure;
        // Finishing a run whose start failed must still answer, and must answer with a failure.
        failing->finish([&](const std::string&, const std::optional<std::string>& finishFailure) {
            EXPECT_TRUE(finishFailure.has_value()) << "nothing to finish";
            end();
        });
    });
    ASSERT_TRUE(runUntilDone());
    EXPECT_EQ(startFailure, "the display the target is on is gone");
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace mw
