#pragma once

#include <map>
#include <memory>
#include <string>

#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/ChildProcess.h"

namespace rrc::testing {

// A private PulseAudio server for one test: its own runtime and state directories in a fresh
// temporary directory, a unix socket there (PULSE_SERVER of this process points to it while
// the server lives), a null sink, and a "microphone": a source remapped from the sink's
// monitor, so whatever plays into the sink is what the microphone hears. Started with
// --daemonize=no and ended by its pid. Starting takes about two seconds (the null sink's first
// block), so a test suite shares one server (SharedPulseAudioServer) and each test leaves it
// as it found it.
//
// THREADING CONTRACT: one test thread.
class PulseAudioServer {
public:
    static constexpr const char* kSinkName = "marlowind_test_sink";
    static constexpr const char* kMicrophoneName = "marlowind_test_mic";
    static constexpr const char* kMicrophoneDescription = "Marlowind Test Microphone";
    static constexpr int kSampleRate = 48000;

    // Throws when the server does not come up.
    PulseAudioServer();
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // Loads another source remapped from the sink's monitor; returns its module index.
    int loadMicrophone(const std::string& name, const std::string& description);
    void unloadModule(int moduleIndex);
    // Module index of the default microphone.
    int microphoneModule() const { return microphoneModule_; }

    // Plays a 1 kHz sine of `amplitude` (1.0 = full scale; larger values pass unclipped in
    // float) into the sink until the returned process is destroyed.
    std::unique_ptr<ChildProcess> playTone(float amplitude, double seconds = 20.0);

    // Starts the server again on the same socket, as a restarted sound service would be.
    void restart();
    // Stops the server at once (the audio service going away).
    void kill() {
        latencyKeeper_.reset();
        server_.reset();
    }
    const std::string& directory() const { return directory_; }

private:
    void startProcesses();
    std::map<std::string, std::string> environment() const;
    std::string pactl(const std::vector<std::string>& arguments) const;

    std::string directory_;
    std::string socketPath_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> latencyKeeper_;
    int microphoneModule_ = -1;
    int toneCount_ = 0;
};

// One server for all tests of a gtest fixture: start it in SetUpTestSuite, stop it in
// TearDownTestSuite.
class SharedPulseAudioServer {
public:
    static void start() { instance() = std::make_unique<PulseAudioServer>(); }
    static void stop() { instance().reset(); }
    static PulseAudioServer& get() { return *instance(); }

private:
    static std::unique_ptr<PulseAudioServer>& instance() {
        static std::unique_ptr<PulseAudioServer> server;
        return server;
    }
};

}  // namespace rrc::testing
