// The microphone path's cost per second of audio: the capture library's M4A writer (resampling
// 48 kHz float to 44.1 kHz, AAC-LC stereo 192 kbit/s) beside the ffmpeg command line encoding
// the same raw samples with the same settings, and the level meter's power arithmetic. Run by
// hand; see Benchmarks/README.md.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "RadidudaRozCaptureLib/AudioCapture/AudioChannelPowerLevels.h"
#include "RadidudaRozCaptureLib/AudioRecorder/M4aAudioWriter.h"

namespace {

// The rate of the synthesized samples and of every buffer given to the writer. The writer
// resamples it to 44.1 kHz.
constexpr int kSourceRate = 48000;
constexpr int kBufferFrames = 960;  // 20 ms, what a PulseAudio record stream delivers

// Adds user and system CPU time of the whole process. Seconds and microseconds are summed
// separately and then combined.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Speech-like material: two tones with a slow swell and a little noise, stereo, 48 kHz.
std::vector<float> makeSamples(int seconds) {
    // Samples are interleaved stereo: frame n sits at index 2n (left) and 2n + 1 (right). 60 s
    // gives 60 * 48000 * 2 = 5,760,000 floats.
    std::vector<float> samples(static_cast<std::size_t>(seconds) * kSourceRate * 2);
    unsigned noise = 12345;
    for (std::size_t frame = 0; frame < samples.size() / 2; ++frame) {
        const double t = static_cast<double>(frame) / kSourceRate;
        // A linear congruential step whose unsigned arithmetic wraps modulo 2^32. Its top 16 bits,
        // 0..65535, map to [-1, 1) and are scaled by 0.02.
        noise = noise * 1103515245U + 12345U;
        // The peak magnitude is at most 0.3 + 0.1 + 0.02 = 0.42, so the float samples never reach
        // full scale.
        const double value = 0.3 * std::sin(2 * std::numbers::pi * 220 * t) *
                                 (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.5 * t)) +
                             0.1 * std::sin(2 * std::numbers::pi * 1760 * t) +
                             0.02 * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
        samples[frame * 2] = static_cast<float>(value);
        // The right channel is the left one at 0.8, so the two channels differ.
        samples[frame * 2 + 1] = static_cast<float>(value * 0.8);
    }
    return samples;
}

// Measures process CPU across the writer's whole life: start writing, a session from zero, the
// appends, mark finished, end the session at the total duration, and finish writing. Because it
// reads the whole process, CPU spent by any thread of this process in that span is counted.
double writerCpuSeconds(const std::vector<float>& samples, const std::string& path) {
    const double before = processCpuSeconds();
    rrc::M4aAudioWriter writer(path, rrc::AudioEncoderSettings{});
    writer.startWriting();
    writer.startSession(fnd::MediaTime::zero());
    const std::size_t frames = samples.size() / 2;
    // Feeds 960-frame buffers. 48000 frames per second is exactly 50 buffers, so for whole seconds
    // every buffer is full; the min only guards the last slice.
    for (std::size_t first = 0; first < frames; first += kBufferFrames) {
        rrc::AudioSampleBuffer buffer;
        buffer.sampleRate = kSourceRate;
        buffer.channelCount = 2;
        // Host time follows the frame index. Frame 960 gives 960 * 1e9 / 48000 = 20,000,000 ns.
        // The product is 64-bit, since an hour reaches about 1.7e17.
        buffer.hostTime = fnd::HostTime::fromNanoseconds(static_cast<std::int64_t>(first) *
                                                         1'000'000'000 / kSourceRate);
        buffer.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(first * 2),
                              samples.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min(first + kBufferFrames, frames) * 2));
        writer.append(buffer, fnd::MediaTime::fromHostTime(buffer.hostTime));
    }
    writer.markAsFinished();
    // The session ends at the frame count's duration, not at the last buffer's start. 60 s ends at
    // 60,000,000,000 ns.
    writer.endSession(fnd::MediaTime::fromNanoseconds(static_cast<std::int64_t>(frames) *
                                                      1'000'000'000 / kSourceRate));
    writer.finishWriting();
    return processCpuSeconds() - before;
}

double ffmpegCpuSeconds(const std::vector<float>& samples, const std::string& rawPath,
                        const std::string& outPath) {
    {
        std::ofstream raw(rawPath, std::ios::binary);
        raw.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    // The child replaces itself with ffmpeg using the same rate, channels, codec, profile, bitrate
    // and output rate as the writer. If exec fails, the child exits 127, which the parent reports
    // as -1.
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("ffmpeg", "ffmpeg", "-v", "error", "-y", "-f", "f32le", "-ar", "48000", "-ac", "2",
               "-i", rawPath.c_str(), "-c:a", "aac", "-profile:a", "aac_low", "-b:a", "192k", "-ar",
               "44100", outPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's own resource usage, so ffmpeg's CPU is measured apart from this
    // process's.
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times averagePowerLevelsDecibels on the first 20 ms buffer over 20000 rounds and returns
// microseconds per call. The first channel's results are summed and printed as a checksum, so each
// call's result is used.
double levelMicroseconds(const std::vector<float>& samples) {
    rrc::AudioSampleBuffer buffer;
    buffer.sampleRate = kSourceRate;
    buffer.channelCount = 2;
    buffer.samples.assign(samples.begin(), samples.begin() + kBufferFrames * 2);
    const int rounds = 20000;
    float sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        sink += rrc::averagePowerLevelsDecibels(buffer)[0];
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    std::printf("(level checksum %.1f)\n", static_cast<double>(sink) / rounds);
    return spent.count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    // Only --seconds followed by a value is read, and it is floored at 1. Any other argument is
    // ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds") {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    // The process id in the folder name keeps concurrent runs apart. The folder is removed at the
    // end.
    const auto folder =
        std::filesystem::temp_directory_path() / ("mw-audio-benchmark-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<float> samples = makeSamples(seconds);

    const double writer = writerCpuSeconds(samples, (folder / "writer.m4a").string());
    const double ffmpeg = ffmpegCpuSeconds(samples, (folder / "samples.raw").string(),
                                           (folder / "ffmpeg.m4a").string());
    const double level = levelMicroseconds(samples);

    std::printf("%d s of 48 kHz stereo float -> AAC-LC 44.1 kHz stereo 192 kbit/s\n", seconds);
    // CPU seconds per second of audio and its inverse. For example, 0.6 CPU-s for 60 s prints
    // 0.0100 and 100x.
    std::printf("  %-28s %8.4f CPU-s per s of audio  (%6.0fx real time per core)\n",
                "M4aAudioWriter", writer / seconds, seconds / writer);
    if (ffmpeg >= 0) {
        std::printf("  %-28s %8.4f CPU-s per s of audio  (%6.0fx real time per core)\n",
                    "ffmpeg command line", ffmpeg / seconds, seconds / ffmpeg);
    } else {
        std::printf("  ffmpeg command line: not available\n");
    }
    // One second holds 50 buffers of 20 ms, so the per-second cost is level * 50 microseconds,
    // divided by 1e6 to get seconds.
    std::printf("  level of one 20 ms buffer:   %8.2f us  (%.4f CPU-s per s of audio)\n", level,
                level * 50 / 1e6);
    std::filesystem::remove_all(folder);
    return 0;
}
