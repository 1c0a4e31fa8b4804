#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Time/MediaTime.h"
#include "RadidudaRozCaptureLib/Media/BgraToI420Converter.h"
#include "RadidudaRozCaptureLib/Media/FFmpegPtr.h"
#include "RadidudaRozCaptureLib/Media/I420FramePool.h"
#include "RadidudaRozCaptureLib/Media/PixelBuffer.h"
#include "RadidudaRozCaptureLib/Media/VideoEncoderSettings.h"

namespace rrc {

// Why an MP4 file could not be created or its encoder not opened.
class VideoWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes one H.264/MP4 video file (libx264, libavformat's MP4 muxer) from captured BGRA frames
// with variable frame rate: every frame keeps its presentation time exactly (time base
// 1/90000 s), the file starts at time 0 and ends at the time given to finish().
//
// Encoding: H.264 High profile, level chosen by libx264, no B-frames, average bit rate and
// keyframe interval from the settings, the libx264 preset `superfast` for real-time use
// (`ultrafast` would drop to Constrained Baseline).
//
// append() converts the frame into a pooled I420 picture on the caller's thread (libyuv, about
// a millisecond at 1080p) and queues it; the writer's own encode thread takes it from there. The
// queue is bounded: while it is full isReadyForMoreMediaData() is false and append() drops the
// frame, so a caller on a capture callback never waits for the encoder.
//
// THREADING CONTRACT: append() and finish() are called from one thread at a time (the
// recorder's frame queue); isReadyForMoreMediaData(), status() and errorDescription() may be
// called from any thread. Encoding and muxing run on the writer's own thread, which ends in
// finish() or in the destructor.
class H264Mp4FileWriter {
public:
    enum class Status { writing, completed, failed };

    // The time base of the stream and the encoder: fine enough for host times, exact for
    // milliseconds, and the usual video timescale of MP4 files.
    static constexpr int kTimeBaseDenominator = 90000;

    // Creates the file, opens the encoder and starts the encode thread; throws
    // VideoWriterError (unwritable path, bad settings, encoder unavailable).
    H264Mp4FileWriter(std::string path, VideoEncoderSettings settings,
                      std::size_t queueCapacityFrames = 6);
    // A writer that was never finished is finished at its last frame's time, so the file is
    // still playable.
    ~H264Mp4FileWriter();
    H264Mp4FileWriter(const H264Mp4FileWriter&) = delete;
    H264Mp4FileWriter& operator=(const H264Mp4FileWriter&) = delete;

    // False while the queue is full or once the writer is finishing, finished or failed.
    bool isReadyForMoreMediaData() const;

    // Converts `frame` (any size, see BgraToI420Converter) and queues it at `presentationTime`
    // (relative to the file's start; the first frame is shown from time 0 even when it came
    // later). Returns false when the frame is dropped: not ready, an invalid or negative time,
    // or a time not after the previous frame's (at 1/90000 s).
    bool append(const PixelBuffer& frame, fnd::MediaTime presentationTime);

    // Ends the file at `endTime`: the last frame lasts until then (an end not after the last
    // frame leaves it one tick long). Encodes what is queued, writes the trailer and closes the
    // file; blocks until done. Later calls do nothing. A file without any frame is no video:
    // the writer then ends failed.
    void finish(fnd::MediaTime endTime);

    Status status() const;
    // Why the writer failed; empty otherwise.
    std::string errorDescription() const;

    // The size actually encoded: the settings' size rounded down to even.
    int encodeWidthPixels() const { return width_; }
    int encodeHeightPixels() const { return height_; }
    const std::string& path() const { return path_; }

    // libx264's frame threads for a picture of this size on `cores` cores: one per started
    // 1920 x 1080 pixels and one more, at most one per core. Each frame thread keeps frames of its
    // own (about 16 MB at 1920 x 1080), and libx264's own choice, one and a half per core, holds
    // three on two cores and twelve on eight for a screen that one core encodes in real time.
    static int encoderThreadsFor(int widthPixels, int heightPixels, unsigned cores);

    // Tests hold the encode thread so that the queue fills deterministically; finish()
    // releases the hold.
    void setEncodingHeldForTesting(bool held);

private:
    // writing -> finishing (finish() called, queue draining) -> completed; any -> failed.
    enum class Stage { writing, finishing, completed, failed };

    void openEncoder();
    void openFile();
    void encodeLoop();
    AVFrame* nextQueuedFrame();
    bool encodeFrame(const AVFrame* frame);
    bool receivePackets();
    bool writePacket(AVPacket& packet);
    bool writeHeldPacket(std::int64_t durationTicks);
    void completeFile();
    bool closeFile();
    // Records the first failure (later ones keep it) and empties the queue.
    void fail(const std::string& description);
    std::int64_t ticksFor(fnd::MediaTime time) const;

    std::string path_;
    VideoEncoderSettings settings_;
    int width_;
    int height_;
    std::size_t queueCapacity_;

    AVFormatContextPtr format_;
    AVIOContextPtr io_;
    AVCodecContextPtr encoder_;
    AVPacketPtr packet_;
    // The newest packet waits until the next one (or the end time) gives its duration; the
    // MP4 muxer takes a sample's length from the packet's duration.
    AVPacketPtr heldPacket_;
    bool hasHeldPacket_ = false;
    AVStream* stream_ = nullptr;
    std::int64_t packetsWritten_ = 0;

    BgraToI420Converter converter_;

    mutable std::mutex mutex_;
    std::condition_variable queueChanged_;
    Stage stage_ = Stage::writing;
    std::string errorDescription_;
    I420FramePool pool_;
    // Fixed ring of queued frames (head_, count_), so queueing never allocates.
    std::vector<AVFrame*> queue_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool encodingHeld_ = false;
    std::int64_t lastTicks_ = -1;
    std::int64_t endTicks_ = 0;

    std::thread encodeThread_;
};

}  // namespace rrc
