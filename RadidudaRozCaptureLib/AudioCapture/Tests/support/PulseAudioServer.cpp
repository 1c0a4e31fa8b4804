/*
 * Runs a private pulseaudio process in a fresh temporary directory for the audio tests and points
 * this process's PULSE_* variables at it. startProcesses launches the server and polls `pactl
 * info` until it answers. It then starts a low-latency parec reader on the sink's monitor and
 * waits until that reader has written data. Last, it reads the remap source's module index from
 * `pactl list short modules`. Every child process and pactl call gets environment(), which is
 * built from directory_ and socketPath_, so both must be set before startProcesses runs. The
 * destructor stops both processes, unsets the variables and deletes the directory.
 */
#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/PulseAudioServer.h"

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

namespace rrc::testing {

PulseAudioServer::PulseAudioServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mw-pulse-XXXXXX").string();
    // mkdtemp writes the created name over the XXXXXX in place, so pattern holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    directory_ = pattern;
    // Created before startProcesses because environment() points HOME and XDG_RUNTIME_DIR of the
    // server and of pactl at these directories.
    std::filesystem::create_directories(directory_ + "/home");
    std::filesystem::create_directories(directory_ + "/runtime");
    socketPath_ = directory_ + "/native";
    startProcesses();
    ::setenv("PULSE_SERVER", ("unix:" + socketPath_).c_str(), 1);
    // The client library would otherwise keep its runtime files and cookie under the user's
    // home.
    ::setenv("PULSE_RUNTIME_PATH", (directory_ + "/runtime").c_str(), 1);
    ::setenv("PULSE_COOKIE", (directory_ + "/cookie").c_str(), 1);
}

void PulseAudioServer::restart() {
    kill();
    // Removing the old socket file makes the wait loop's exists() check wait for the new server's
    // socket instead of passing at once on the stale file.
    std::filesystem::remove(socketPath_);
    startProcesses();
}

void PulseAudioServer::startProcesses() {
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{
            "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--system=false",
            "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr", "-L",
            "module-native-protocol-unix auth-anonymous=1 socket=" + socketPath_, "-L",
            std::string("module-null-sink format=float32le channels=2 rate=48000 sink_name=") +
                kSinkName,
            "-L",
            std::string("module-remap-source source_name=") + kMicrophoneName +
                " master=" + kSinkName + ".monitor source_properties='device.description=\"" +
                kMicrophoneDescription + "\"'"},
        environment(), directory_ + "/pulseaudio.log");

    // The server answers once its socket is up and the modules are loaded.
    std::string lastError;
    // 250 tries 20 ms apart give roughly 5 s plus the time each pactl run takes. The loop ends on
    // a successful `pactl info` (lastError cleared), when the server exits, or when the tries run
    // out with lastError holding the last reason.
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (!server_->isRunning()) {
            break;
        }
        if (std::filesystem::exists(socketPath_)) {
            try {
                pactl({"info"});
                lastError.clear();
                break;
            } catch (const std::exception& error) {
                lastError = error.what();
            }
        } else {
            lastError = "no socket yet";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A server that exits before the first try leaves lastError empty, so the isRunning check is
    // what catches that case; the server's log is appended to the message.
    if (!lastError.empty() || !server_->isRunning()) {
        std::ifstream log(directory_ + "/pulseaudio.log");
        std::string text((std::istreambuf_iterator<char>(log)), {});
        server_.reset();
        throw std::runtime_error("PulseAudio did not start: " + lastError + "\n" + text);
    }

    // A null sink that nobody listens to renders two seconds at a time, so the first stream
    // on its monitor waits up to that long for its first buffer. A hardware microphone
    // delivers at once; a low-latency reader on the monitor makes the sink behave like one,
    // and the server counts as started once that reader receives data.
    const std::string keeperOutput = directory_ + "/keeper.raw";
    // A file left from before a restart would otherwise count as warm at once.
    std::filesystem::remove(keeperOutput);
    latencyKeeper_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"parec", "--raw", "--latency-msec=10", "--format=u8",
                                 "--channels=1", "--rate=8000",
                                 std::string("--device=") + kSinkName + ".monitor", keeperOutput},
        environment(), directory_ + "/parec.log");
    bool warm = false;
    // Up to 500 polls of 20 ms, about 10 s. A file that does not exist yet makes file_size report
    // an error, which counts as not warm.
    for (int attempt = 0; attempt < 500 && !warm; ++attempt) {
        std::error_code error;
        const auto size = std::filesystem::file_size(keeperOutput, error);
        warm = !error && size > 0;
        if (!warm) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!warm) {
        latencyKeeper_.reset();
        server_.reset();
        throw std::runtime_error("The PulseAudio null sink delivers nothing");
    }

    // Each line starts with the module index and a tab, and stoi stops at the tab, so
    // "5\tmodule-remap-source\t..." gives 5. If several lines match, the last one wins.
    const std::string modules = pactl({"list", "short", "modules"});
    std::size_t lineStart = 0;
    while (lineStart < modules.size()) {
        const std::size_t lineEnd = modules.find('\n', lineStart);
        // On the last line, lineEnd is npos, so the length is huge and substr takes the rest of
        // the text. The npos check below then ends the loop.
        const std::string line = modules.substr(lineStart, lineEnd - lineStart);
        if (line.find("module-remap-source") != std::string::npos) {
            microphoneModule_ = std::stoi(line);
        }
        if (lineEnd == std::string::npos) {
            break;
        }
        lineStart = lineEnd + 1;
    }
}

// The parec reader goes before the server it reads from. remove_all takes an error_code so that
// the destructor does not throw.
PulseAudioServer::~PulseAudioServer() {
    latencyKeeper_.reset();
    server_.reset();
    ::unsetenv("PULSE_SERVER");
    ::unsetenv("PULSE_RUNTIME_PATH");
    ::unsetenv("PULSE_COOKIE");
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::map<std::string, std::string> PulseAudioServer::environment() const {
    return {{"HOME", directory_ + "/home"},
            {"XDG_RUNTIME_DIR", directory_ + "/runtime"},
            {"XDG_CONFIG_HOME", directory_ + "/home/.config"},
            {"PULSE_RUNTIME_PATH", directory_ + "/runtime"},
            {"PULSE_STATE_PATH", directory_ + "/home"},
            {"PULSE_SERVER", "unix:" + socketPath_},
            {"PULSE_COOKIE", directory_ + "/cookie"}};
}

std::string PulseAudioServer::pactl(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ChildProcess::run(argv, environment());
}

// pactl prints the new module's index, which stoi parses. A failing pactl throws from
// ChildProcess::run, and output that does not start with a number makes stoi throw.
int PulseAudioServer::loadMicrophone(const std::string& name, const std::string& description) {
    const std::string output =
        pactl({"load-module", "module-remap-source", "source_name=" + name,
               std::string("master=") + kSinkName + ".monitor",
               "source_properties='device.description=\"" + description + "\"'"});
    return std::stoi(output);
}

void PulseAudioServer::unloadModule(int moduleIndex) {
    pactl({"unload-module", std::to_string(moduleIndex)});
}

std::unique_ptr<ChildProcess> PulseAudioServer::playTone(float amplitude, double seconds) {
    // The counter gives each tone its own file, so a new tone never overwrites a file that an
    // earlier pacat may still be reading.
    const std::string path = directory_ + "/tone" + std::to_string(toneCount_++) + ".raw";
    {
        // With the default 20 s this is 960000 frames, or 1920000 interleaved floats (7.68 MB). At
        // 1 kHz each sine period spans 48 frames.
        const auto frames = static_cast<std::int64_t>(seconds * kSampleRate);
        std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
        for (std::int64_t frame = 0; frame < frames; ++frame) {
            const auto value =
                static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 *
                                                        static_cast<double>(frame) / kSampleRate));
            samples[static_cast<std::size_t>(frame) * 2] = value;
            samples[static_cast<std::size_t>(frame) * 2 + 1] = value;
        }
        // The inner scope closes the stream, which flushes the file before pacat opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    // The format, rate and channel flags match the null sink's float32le, 48000 Hz, two-channel
    // setup and the interleaved left/right layout written above.
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"pacat", "--playback", "--raw", "--format=float32le",
                                 "--rate=48000", "--channels=2", "--latency-msec=20",
                                 std::string("--device=") + kSinkName, path},
        environment(), directory_ + "/pacat.log");
}

}  // namespace rrc::testing
