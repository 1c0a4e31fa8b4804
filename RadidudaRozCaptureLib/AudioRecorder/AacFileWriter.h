#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "RadidudaRozCaptureLib/Media/FFmpegPtr.h"

namespace rrc {

// Why an M4A file could not be created or written.
class AudioWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes "audio.m4a": AAC-LC, 44.1 kHz, stereo, 192 kbit/s in an MP4 (M4A) container.
// Input is interleaved float PCM at any rate and channel count; it is resampled to the output
// format and counted sample by sample, so the presentation time of every encoded frame is the
// number of output samples before it. Callers place audio on the output timeline with
// `appendSilence` (gaps) and trim it with `finish(endFrame)`.
//
// THREADING CONTRACT: not thread-safe; one thread (the recorder's sample queue) at a time.
class AacFileWriter {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannelCount = 2;
    static constexpr std::int64_t kBitRate = 192000;
    // Output frames kept back from the encoder (about 0.37 s), so that finish(endFrame) can
    // still cut the last buffers of a recording at its exact end.
    static constexpr std::size_t kHoldbackFrames = 16384;

    enum class State { writing, finished, failed };

    // Creates the file and writes the container header; throws AudioWriterError.
    explicit AacFileWriter(const std::string& path);
    ~AacFileWriter();
    AacFileWriter(const AacFileWriter&) = delete;
    AacFileWriter& operator=(const AacFileWriter&) = delete;

    State state() const { return state_; }
    bool isReadyForMoreMediaData() const { return state_ == State::writing; }

    // Output samples (per channel) taken so far, including those still inside the resampler.
    std::int64_t queuedFrames() const;

    // Appends `frameCount` interleaved frames of `channelCount` channels at `sampleRate`.
    // Returns false when the writer is not writing or encoding fails (the writer then fails).
    bool appendInterleaved(const float* samples, std::int64_t frameCount, int sampleRate,
                           int channelCount);
    // Appends silence of `frameCount` output frames (44.1 kHz).
    bool appendSilence(std::int64_t frameCount);

    // Flushes everything, keeping at most `endFrame` output frames when given (frames already
    // encoded, more than kHoldbackFrames before the end, stay), and writes the trailer. Returns
    // false when the file could not be completed.
    bool finish(std::int64_t endFrame = -1);

    // Output frames handed to the encoder so far.
    std::int64_t encodedFrames() const { return encodedFrames_; }

private:
    bool configureResampler(int sampleRate, int channelCount);
    bool drainResampler();
    // Encodes whole encoder frames while more than `keepFrames` would stay pending.
    bool encodeFullFrames(std::size_t keepFrames);
    bool encodePending(std::int64_t frameLimit);
    bool sendFrame(const AVFrame* frame);
    bool fail(const std::string& what, int errorCode);

    AVFormatContextPtr format_;
    AVIOContextPtr io_;
    AVCodecContextPtr encoder_;
    SwrContextPtr resampler_;
    AVFramePtr frame_;
    AVPacketPtr packet_;
    AVStream* stream_ = nullptr;
    int inputSampleRate_ = 0;
    int inputChannelCount_ = 0;
    // Resampled output waiting for a full encoder frame, one vector per channel.
    std::array<std::vector<float>, kChannelCount> pending_;
    std::int64_t encodedFrames_ = 0;
    State state_ = State::writing;
};

}  // namespace rrc
