/*
 * Builds the doubles and the fixture that the screen-recorder tests share. RecorderFixture owns a
 * virtual main loop that starts at host time 1000 s, a temporary folder, a scripted screen and an
 * in-memory writer journal. Its environment() wires these into a ScreenRecorderEnvironment in
 * which every queue is that same loop, so scheduled work runs only when a test advances the loop.
 * The microphone and tracker factories wrap what they build so that each call lands in one shared
 * ParticipantLog. The stop calls also snapshot the writer journal at that moment, which lets tests
 * check the order of the stops. The fields are public so a test can script failures before it
 * makes a recorder.
 */
#pragma once

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorderProtocol.h"
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/CursorTracker/CursorTracker.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Diagnostics/ScreenRecorderLogging.h"
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedAccessibilityTrust.h"
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedMediaWriter.h"
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedScreen.h"
#include "RadidudaRozCaptureLib/ScreenRecorder/ScreenRecorder.h"
#include "RadidudaRozCaptureLib/Tests/TemporaryDirectory.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rrc::testing {

// Shorthands that let test scripts write times as plain seconds; both only forward to fromSeconds.
inline fnd::HostTime hostSeconds(double seconds) {
    return fnd::HostTime::fromSeconds(seconds);
}

inline fnd::MediaTime mediaSeconds(double seconds) {
    return fnd::MediaTime::fromSeconds(seconds);
}

// Collects every logged line in order. The mutex lets frames handled on a real serial queue log
// while the test thread reads, and messages() returns a copy so callers never hold the lock.
class RecordingLogger final : public ScreenRecorderLogging {
public:
    void log(std::string_view message) override {
        const std::lock_guard lock(mutex_);
        messages_.emplace_back(message);
    }
    std::vector<std::string> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// What the recorder did to the microphone recorder and the tracker, in order, with the host
// times it passed ("audio.start 1000.5"). The writer's journal is consulted at the audio stop
// and the tracker stop to check the stop order.
struct ParticipantLog {
    std::vector<std::string> calls;
    std::shared_ptr<SimulatedMediaWriter::Journal> journal;
    bool writerFinishedBeforeAudioStop = false;
    bool writerMarkedFinishedBeforeTrackerStop = false;

    // Copies the journal's call list and searches it. The journal must already be set, which
    // RecorderFixture's constructor does.
    bool journalHas(const std::string& call) const {
        const auto all = journal->calls();
        return std::find(all.begin(), all.end(), call) != all.end();
    }
};

// Renders a call with its time in whole nanoseconds so tests compare exact strings, e.g.
// at("audio.start", 1000.5 s) gives "audio.start 1000500000000".
inline std::string at(const char* what, fnd::MediaTime time) {
    return std::string(what) + " " + std::to_string(time.nanoseconds());
}

// Records each call in the shared log without capturing any sound. outputUrl is the fixed name
// audio.m4a inside the directory the recorder passed to the factory.
class FakeAudioRecorder final : public AudioRecorderProtocol {
public:
    FakeAudioRecorder(std::shared_ptr<ParticipantLog> log, std::string directory)
        : log_(std::move(log)), directory_(std::move(directory)) {}
    void startRunning() override { log_->calls.push_back("audio.startRunning"); }
    void start(fnd::MediaTime t) override { log_->calls.push_back(at("audio.start", t)); }
    void pause(fnd::MediaTime t) override { log_->calls.push_back(at("audio.pause", t)); }
    void resume(fnd::MediaTime t) override { log_->calls.push_back(at("audio.resume", t)); }
    void stop(fnd::MediaTime t) override {
        // The snapshot is taken before the call is logged, so it shows whether the writer had
        // already finished when the recorder stopped the microphone.
        log_->writerFinishedBeforeAudioStop = log_->journalHas("finishWriting");
        log_->calls.push_back(at("audio.stop", t));
        // A three-byte placeholder gives the manifest a real file of known size at the audio path.
        TemporaryDirectory::writeFile(outputUrl(), "AAC");
    }
    std::string outputUrl() const override { return directory_ + "/audio.m4a"; }

private:
    std::shared_ptr<ParticipantLog> log_;
    std::string directory_;
};

// The real file life cycle of the tracker, with its calls logged.
class LoggedCursorTracker final : public CursorTrackerProtocol {
public:
    LoggedCursorTracker(std::shared_ptr<ParticipantLog> log,
                        std::unique_ptr<CursorTrackerProtocol> inner)
        : log_(std::move(log)), inner_(std::move(inner)) {}
    // Each call is logged before it is forwarded, so the log keeps the recorder's call order even
    // if the real tracker throws.
    void start(fnd::MediaTime t) override {
        log_->calls.push_back(at("tracker.start", t));
        inner_->start(t);
    }
    void pause(fnd::MediaTime t) override {
        log_->calls.push_back(at("tracker.pause", t));
        inner_->pause(t);
    }
    void resume(fnd::MediaTime t) override {
        log_->calls.push_back(at("tracker.resume", t));
        inner_->resume(t);
    }
    void stop() override {
        // Taken before forwarding, so StopOrder tests can tell whether the recorder marked the
        // video input finished before or after stopping the tracker.
        log_->writerMarkedFinishedBeforeTrackerStop = log_->journalHas("markAsFinished");
        log_->calls.push_back("tracker.stop");
        inner_->stop();
    }
    std::vector<FileInfo> fileInfos() const override { return inner_->fileInfos(); }

private:
    std::shared_ptr<ParticipantLog> log_;
    std::unique_ptr<CursorTrackerProtocol> inner_;
};

// THREADING CONTRACT (for everything in this file): test doubles driven from the test's
// thread, on the fixture's VirtualMainLoop.
//
// A recorder on a virtual clock that starts at host time 1000 s: a scripted screen, the
// in-memory writer, a fake microphone and the tracker's real files in a temporary folder.
class RecorderFixture {
public:
    // Member order matters: screen is built from loop, which is declared before it. The body runs
    // after every member exists, then shares the fixture's journal with the participant log so the
    // fakes can inspect it.
    explicit RecorderFixture(TestPicture picture = TestPictures::solid({200, 30, 30}))
        : screen(loop, std::move(picture)) {
        participants->journal = journal;
    }

    // The display is 1280x720 with id 1, output goes to the temporary folder, and no apps are
    // excluded. The capture area defaults to a 64x36 region at the origin. A microphone uid is set
    // only when withMicrophone is true.
    std::shared_ptr<ScreenRecorderConfig> makeConfig(bool withMicrophone = false,
                                                     fnd::Rect area = fnd::Rect(0, 0, 64, 36)) {
        ScreenRecorderConfig::Options options;
        options.captureDisplay.displayID = 1;
        options.captureDisplay.frame = fnd::Rect(0, 0, 1280, 720);
        options.captureDisplay.width = 1280;
        options.captureDisplay.height = 720;
        options.captureDisplay.currentMode = DisplayMode{1280, 720, 1280, 720};
        options.outputDirectory = folder.path();
        options.excludedApps = std::vector<RunningApplication>{};
        if (withMicrophone) {
            options.microphoneUid = "alsa_input.usb-mic";
        }
        return ScreenRecorderConfig::area(options, area);
    }

    // The loop fills both of the first two entries. The writer factory is the custom one when set,
    // otherwise the in-memory writer over journal. Each serial queue request records its label and
    // returns the loop itself. The tracker factory wraps a real CursorTracker in
    // LoggedCursorTracker, and the audio factory either throws the scripted error or builds a
    // FakeAudioRecorder.
    ScreenRecorderEnvironment environment() {
        return ScreenRecorderEnvironment{
            loop,
            loop,
            accessibility,
            screen.factory(),
            writerFactory ? writerFactory : SimulatedMediaWriter::factory(journal),
            [this](const std::string& label) {
                queueLabels.push_back(label);
                // The no-op deleter makes the pointer only borrow the loop, so releasing the queue
                // never destroys the loop that the fixture owns as a member.
                return std::shared_ptr<fnd::DispatchQueue>(&loop, [](fnd::DispatchQueue*) {});
            },
            [log = participants](std::shared_ptr<const ScreenRecorderConfig> config,
                                 fnd::MainLoop& mainQueue, const fnd::HostClock& clock) {
                return std::make_unique<LoggedCursorTracker>(
                    log, CursorTracker::factory()(std::move(config), mainQueue, clock));
            },
            [this](const std::string& uid,
                   const std::string& directory) -> std::unique_ptr<AudioRecorderProtocol> {
                // A scripted failure is thrown before the uid is recorded, so microphoneUids lists
                // only successful creations.
                if (audioError) {
                    std::rethrow_exception(audioError);
                }
                microphoneUids.push_back(uid);
                return std::make_unique<FakeAudioRecorder>(participants, directory);
            }};
    }

    // Every recorder made here shares the fixture's logger, so tests read its messages afterwards.
    std::unique_ptr<ScreenRecorder> makeRecorder(bool withMicrophone = false,
                                                 fnd::Rect area = fnd::Rect(0, 0, 64, 36)) {
        return std::make_unique<ScreenRecorder>(makeConfig(withMicrophone, area), logger,
                                                environment());
    }

    // Runs the loop until the virtual clock reads `seconds`.
    void runUntil(double seconds) { loop.advance(seconds - loop.now().seconds()); }

    // Captures console output for the fixture's lifetime, so tests can search the printed lines.
    ConsoleOutput::Capture output;
    fnd::VirtualMainLoop loop{hostSeconds(1000)};
    TemporaryDirectory folder;
    SimulatedAccessibilityTrust accessibility{true};
    SimulatedScreen screen;
    std::shared_ptr<SimulatedMediaWriter::Journal> journal =
        std::make_shared<SimulatedMediaWriter::Journal>();
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    std::shared_ptr<ParticipantLog> participants = std::make_shared<ParticipantLog>();
    std::vector<std::string> queueLabels;
    std::vector<std::string> microphoneUids;
    // When set, the audio factory rethrows it in place of building a microphone recorder.
    std::exception_ptr audioError;
    // The real writer for file tests; the in-memory one when empty.
    MediaWriterFactory writerFactory;
};

}  // namespace rrc::testing
