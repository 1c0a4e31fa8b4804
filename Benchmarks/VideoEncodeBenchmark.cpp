// Encode throughput of the capture library's H.264/MP4 writer beside the ffmpeg command line
// encoding the same raw BGRA frames with the same settings, and the cost of the BGRA -> I420
// conversion with libyuv beside libswscale. Run by hand; see Benchmarks/README.md.

#include <libyuv/convert.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RadidudaRozCaptureLib/Media/FFmpegPtr.h"
#include "RadidudaRozCaptureLib/Media/H264Mp4FileWriter.h"
#include "RadidudaRozCaptureLib/Media/I420FramePool.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
    int width;
    int height;
};

struct Options {
    int seconds = 4;         // seconds of 30 fps video per size
    // Each distinct picture is also written to the raw file, so raising this count grows that file
    // by width x height x 4 bytes per picture; screenFrame is deterministic in its index, so the
    // same index gives the same picture.
    int distinctFrames = 8;  // different pictures, cycled (the raw file ffmpeg reads)
    std::vector<Size> sizes = {{1920, 1080}, {4096, 2304}};
    std::filesystem::path workFolder;
    // "screen": desktop, a window of text lines that scroll, a moving block. "busy": the same
    // with grain over every pixel, hard to compress, so the encoder spends the full bit rate.
    std::string content = "screen";
};

// ok false makes printMeasurement print "failed" and ignore the other fields; profile holds
// probeProfile's result, -1 when the output could not be read.
struct Measurement {
    int frames = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    std::uintmax_t fileBytes = 0;
    int profile = 0;
    bool ok = false;
};

// Adds user and system time; the microsecond parts are summed before dividing, so a sum above one
// million still converts correctly.
double cpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// RUSAGE_SELF counts every thread of this process, so work the writer does on any threads of its
// own is included in its measurement.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Only the calling thread's CPU is counted, so the conversion timings in measureConversion leave
// out any other thread of the process.
double threadCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// Screen-like content: a desktop gradient, a window with lines of "text" that scroll a little
// every frame and a moving pointer-sized block.
rrc::PixelBuffer screenFrame(Size size, int index, bool busy) {
    rrc::PixelBuffer frame(size.width, size.height);
    for (int y = 0; y < size.height; ++y) {
        std::uint8_t* pixel = frame.row(y);
        const bool inWindowRows = y > size.height / 8 && y < size.height * 7 / 8;
        const int textLine = (y + index * 3) / 18;
        for (int x = 0; x < size.width; ++x, pixel += 4) {
            const bool inWindow = inWindowRows && x > size.width / 10 && x < size.width * 9 / 10;
            // Desktop gradient running from 60 at the top-left corner to just under 180 at the
            // bottom-right corner.
            std::uint8_t value =
                static_cast<std::uint8_t>(60 + (x + y) * 120 / (size.width + size.height));
            if (inWindow) {
                const unsigned hash = static_cast<unsigned>(x / 7 * 2654435761u) ^
                                      static_cast<unsigned>(textLine * 40503u);
                // Twelve of every eighteen rows can carry ink and six are line spacing; each
                // 7-pixel column group on a line is inked when its hash passes the test modulo 5.
                const bool ink = (y + index * 3) % 18 < 12 && (hash >> 13) % 5 == 0;
                value = ink ? 30 : 245;
            }
            pixel[0] = value;
            pixel[1] = value;
            // Bytes are in BGRA order (as ffmpeg is told and as libyuv's ARGB reads them), so
            // halving byte 2 makes the desktop bluer than the window.
            pixel[2] = static_cast<std::uint8_t>(inWindow ? value : value / 2);
            pixel[3] = 255;
        }
    }
    if (busy) {
        // Each frame index seeds its own generator, so the distinct frames differ in grain as
        // well. The top 7 bits (0..127) are added to half the byte, so the sum stays at most 254
        // and cannot wrap; alpha is grained too.
        unsigned state = 12345u + static_cast<unsigned>(index) * 7919u;
        for (std::size_t i = 0; i < frame.sizeBytes(); ++i) {
            state = state * 1664525u + 1013904223u;
            frame.data()[i] = static_cast<std::uint8_t>(frame.data()[i] / 2 + (state >> 25));
        }
    }
    // The 64 x 64 block moves 37 px right and 23 px down per frame, wrapping so it stays inside
    // the frame; it is drawn after the grain, so it stays flat. The frame must be larger than 64
    // pixels in each direction.
    const int blockX = (index * 37) % (size.width - 64);
    const int blockY = (index * 23) % (size.height - 64);
    for (int y = blockY; y < blockY + 64; ++y) {
        // memset writes 200 into all four bytes, including alpha.
        std::memset(frame.row(y) + static_cast<std::ptrdiff_t>(blockX) * 4, 200, 64 * 4);
    }
    return frame;
}

// Returns -1 when the file cannot be opened, its stream info cannot be read or it has no video
// stream; the input is closed on every path after a successful open.
int probeProfile(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return -1;
    }
    int profile = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        profile = index >= 0 ? format->streams[index]->codecpar->profile : -1;
    }
    avformat_close_input(&format);
    return profile;
}

const char* profileName(int profile) {
    switch (profile) {
        case FF_PROFILE_H264_HIGH:
            return "High";
        case FF_PROFILE_H264_MAIN:
            return "Main";
        case FF_PROFILE_H264_CONSTRAINED_BASELINE:
            return "Constrained Baseline";
        default:
            return "other";
    }
}

// Eleven bits per pixel per second: 1920 x 1080 gives 22,809,600 bit/s, about 22.8 Mbit/s.
std::int64_t bitRateFor(Size size) {
    return static_cast<std::int64_t>(size.width) * size.height * 11;
}

// Wall and process CPU time span the writer's construction, every append, finish and destruction,
// so setup and teardown are charged to it just as ffmpeg's start and exit are charged to it.
Measurement measureWriter(Size size, const std::vector<rrc::PixelBuffer>& frames, int frameCount,
                          const std::string& path) {
    rrc::VideoEncoderSettings settings;
    settings.widthPixels = size.width;
    settings.heightPixels = size.height;
    settings.averageBitRate = bitRateFor(size);
    Measurement result;
    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = Clock::now();
    {
        rrc::H264Mp4FileWriter writer(path, settings);
        for (int i = 0; i < frameCount; ++i) {
            // A live source would drop the frame; the benchmark waits so both encoders see the
            // same frames. Sleeping keeps the wait out of the CPU time.
            while (!writer.isReadyForMoreMediaData()) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // Frames are cycled like ffmpeg's looped input, with timestamps i/30 s, so both
            // encoders get the same sequence at 30 fps.
            writer.append(frames[static_cast<std::size_t>(i) % frames.size()],
                          fnd::MediaTime::make(i, 30));
        }
        // The end time one frame past the last timestamp gives the last frame a full 1/30 s
        // duration.
        writer.finish(fnd::MediaTime::make(frameCount, 30));
        result.ok = writer.status() == rrc::H264Mp4FileWriter::Status::completed;
        if (!result.ok) {
            std::fprintf(stderr, "writer failed: %s\n", writer.errorDescription().c_str());
        }
    }
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    result.cpuSeconds = processCpuSeconds() - cpuBefore;
    result.frames = frameCount;
    result.fileBytes = std::filesystem::file_size(path);
    result.profile = probeProfile(path);
    return result;
}

Measurement measureFfmpeg(Size size, const std::string& rawPath, int distinctFrames, int frameCount,
                          const std::string& path) {
    const std::string videoSize = std::to_string(size.width) + "x" + std::to_string(size.height);
    // Ceiling of frameCount / distinctFrames minus one extra pass: 120 frames from 8 pictures
    // gives 14 extra loops, so 15 passes, and -frames:v stops at exactly 120.
    const std::string loops =
        std::to_string((frameCount + distinctFrames - 1) / distinctFrames - 1);
    const std::string frames = std::to_string(frameCount);
    const std::string bitRate = std::to_string(bitRateFor(size));
    std::vector<std::string> arguments = {
        "ffmpeg",      "-nostdin",     "-hide_banner",
        "-loglevel",   "error",        "-f",
        "rawvideo",    "-pix_fmt",     "bgra",
        "-video_size", videoSize,      "-framerate",
        "30",          "-stream_loop", loops,
        "-i",          rawPath,        "-frames:v",
        frames,        "-c:v",         "libx264",
        "-preset",     "superfast",    "-profile:v",
        "high",        "-bf",          "0",
        "-g",          "30",           "-b:v",
        bitRate,       "-x264-params", "sync-lookahead=0:rc-lookahead=0",
        "-pix_fmt",    "yuv420p",      "-y",
        path};
    // The pointers point into the arguments strings, which stay alive until execvp replaces the
    // child's image.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    Measurement result;
    const auto wallBefore = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp("ffmpeg", argv.data());
        // _exit ends a child whose exec failed without running the parent's atexit handlers or
        // flushing copied stdio buffers; the parent sees status 127 and reports failure.
        _exit(127);
    }
    if (child < 0) {
        std::perror("fork");
        return result;
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's resource usage, so only ffmpeg's CPU is counted, not this
    // process's.
    wait4(child, &status, 0, &usage);
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    result.cpuSeconds = cpuSeconds(usage);
    result.frames = frameCount;
    // Counts as success only on a normal exit with code 0; a signal or any other code leaves
    // fileBytes and profile at zero.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (result.ok) {
        result.fileBytes = std::filesystem::file_size(path);
        result.profile = probeProfile(path);
    } else {
        std::fprintf(stderr, "ffmpeg failed (status %d)\n", status);
    }
    return result;
}

// The file holds the frames back to back with no header; ffmpeg reads it as rawvideo using the
// size and pixel format given on its command line.
void writeRawFrames(const std::vector<rrc::PixelBuffer>& frames, const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    for (const rrc::PixelBuffer& frame : frames) {
        file.write(reinterpret_cast<const char*>(frame.data()),
                   static_cast<std::streamsize>(frame.sizeBytes()));
    }
}

void printMeasurement(Size size, const char* name, const Measurement& m) {
    if (!m.ok) {
        std::printf("%5dx%-5d %-26s failed\n", size.width, size.height, name);
        return;
    }
    // Example: 120 frames are 4 s of video; at 6 CPU seconds that is 20 fps per core and 1.5 CPU
    // seconds per video second.
    const double videoSeconds = m.frames / 30.0;
    std::printf("%5dx%-5d %-26s %6d %8.2f %8.2f %9.1f %10.2f %8.2f  %s\n", size.width, size.height,
                name, m.frames, m.cpuSeconds, m.wallSeconds, m.frames / m.cpuSeconds,
                m.cpuSeconds / videoSeconds,
                static_cast<double>(m.fileBytes) * 8 / videoSeconds / 1e6, profileName(m.profile));
}

// Milliseconds of one thread's CPU per conversion, libyuv and libswscale.
void measureConversion(Size size, const std::vector<rrc::PixelBuffer>& frames) {
    constexpr int kRepeats = 20;
    // One pooled frame is enough because every conversion overwrites the same target.
    rrc::I420FramePool pool(size.width, size.height, 1);
    AVFrame* target = pool.acquire();

    double before = threadCpuSeconds();
    for (int i = 0; i < kRepeats; ++i) {
        const rrc::PixelBuffer& source = frames[static_cast<std::size_t>(i) % frames.size()];
        libyuv::ARGBToI420(source.data(), source.bytesPerRow(), target->data[0],
                           target->linesize[0], target->data[1], target->linesize[1],
                           target->data[2], target->linesize[2], size.width, size.height);
    }
    const double libyuvMs = (threadCpuSeconds() - before) * 1000 / kRepeats;

    // Source and target sizes are equal, so libswscale only converts the pixel format; the
    // bilinear flag matters only for chroma handling.
    rrc::SwsContextPtr scaler(sws_getContext(size.width, size.height, AV_PIX_FMT_BGRA, size.width,
                                             size.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                             nullptr, nullptr));
    before = threadCpuSeconds();
    for (int i = 0; i < kRepeats; ++i) {
        const rrc::PixelBuffer& source = frames[static_cast<std::size_t>(i) % frames.size()];
        const std::uint8_t* sourcePlanes[1] = {source.data()};
        const int sourceStrides[1] = {source.bytesPerRow()};
        sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, size.height, target->data,
                  target->linesize);
    }
    const double swscaleMs = (threadCpuSeconds() - before) * 1000 / kRepeats;
    std::printf("%5dx%-5d BGRA->I420 per frame: libyuv %.2f ms, libswscale (bilinear) %.2f ms\n",
                size.width, size.height, libyuvMs, swscaleMs);
}

void printUsage() {
    std::printf(
        "Usage: video_encode_benchmark [--seconds N] [--distinct-frames N] [--content "
        "screen|busy]\n"
        "                              [--work-folder DIR]\n"
        "Encodes N seconds of 30 fps screen-like frames at 1920x1080 and 4096x2304 with the\n"
        "capture library's writer and with the ffmpeg command line (libx264 superfast, High,\n"
        "no B-frames, keyframe every 30 frames, width x height x 11 bit/s), and prints frames per\n"
        "second per core (CPU time), CPU seconds per second of video and the BGRA->I420\n"
        "conversion cost. --content busy adds grain to every pixel so that the encoder spends\n"
        "the full bit rate. Needs `ffmpeg` on the PATH.\n");
}

// --help exits at once. std::atoi gives 0 for text that is not a number, which the final check
// rejects. The sizes cannot be set from the command line.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            printUsage();
            std::exit(0);
        } else if (argument == "--seconds" && hasValue) {
            options.seconds = std::atoi(argv[++i]);
        } else if (argument == "--distinct-frames" && hasValue) {
            options.distinctFrames = std::atoi(argv[++i]);
        } else if (argument == "--content" && hasValue) {
            options.content = argv[++i];
        } else if (argument == "--work-folder" && hasValue) {
            options.workFolder = argv[++i];
        } else {
            std::fprintf(stderr, "Unknown or incomplete option %s\n", argument.c_str());
            return false;
        }
    }
    return options.seconds > 0 && options.distinctFrames > 0 &&
           (options.content == "screen" || options.content == "busy");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage();
        return 2;
    }
    // Limits the FFmpeg libraries' own logging in this process, as probeProfile uses them; the
    // ffmpeg child has its own -loglevel.
    av_log_set_level(AV_LOG_ERROR);
    // The default folder name carries the process id, so concurrent runs do not share files.
    if (options.workFolder.empty()) {
        options.workFolder = std::filesystem::temp_directory_path() /
                             ("rrc-video-benchmark-" + std::to_string(getpid()));
    }
    std::filesystem::create_directories(options.workFolder);
    std::printf("%u cores; %d s of 30 fps video per size, %d distinct %s frames\n\n",
                std::thread::hardware_concurrency(), options.seconds, options.distinctFrames,
                options.content.c_str());
    std::printf("%-11s %-26s %6s %8s %8s %9s %10s %8s  %s\n", "size", "encoder", "frames", "cpu s",
                "wall s", "fps/core", "cpu-s/s", "Mbit/s", "profile");

    for (const Size size : options.sizes) {
        std::vector<rrc::PixelBuffer> frames;
        for (int i = 0; i < options.distinctFrames; ++i) {
            frames.push_back(screenFrame(size, i, options.content == "busy"));
        }
        const std::string stem = (options.workFolder / std::to_string(size.width)).string();
        writeRawFrames(frames, stem + ".bgra");
        // For example, 4 seconds gives 120 frames for both encoders.
        const int frameCount = options.seconds * 30;
        const Measurement ours = measureWriter(size, frames, frameCount, stem + "-writer.mp4");
        const Measurement peer = measureFfmpeg(size, stem + ".bgra", options.distinctFrames,
                                               frameCount, stem + "-ffmpeg.mp4");
        printMeasurement(size, "H264Mp4FileWriter", ours);
        printMeasurement(size, "ffmpeg command line", peer);
        measureConversion(size, frames);
        std::printf("\n");
        // The raw file is removed after each size; the two MP4 files remain until the whole folder
        // is removed below.
        std::filesystem::remove(stem + ".bgra");
    }
    std::filesystem::remove_all(options.workFolder);
    return 0;
}
