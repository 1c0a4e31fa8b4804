#include "RadidudaRozCaptureLib/Media/H264Mp4FileWriter.h"

#include "Foundation/System/PrivateFile.h"

#include <system_error>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

namespace rrc {

namespace {

constexpr AVRational kTimeBase{1, H264Mp4FileWriter::kTimeBaseDenominator};

// A bound far above any display (H.264's largest level allows about 8K); larger is a mistake
// that would otherwise surface as a failed allocation of the frame pool.
constexpr int kMaxDimensionPixels = 16384;

int evenDimension(int pixels, const char* name) {
    const int even = pixels & ~1;
    if (even < 2 || pixels > kMaxDimensionPixels) {
        throw VideoWriterError(std::string("Invalid video ") + name + " " + std::to_string(pixels) +
                               ": it must be 2 to " + std::to_string(kMaxDimensionPixels) +
                               " pixels");
    }
    return even;
}

std::size_t validCapacity(std::size_t frames) {
    if (frames == 0) {
        throw VideoWriterError("The video frame queue needs room for at least one frame");
    }
    return frames;
}

const VideoEncoderSettings& validSettings(const VideoEncoderSettings& settings) {
    if (settings.allowFrameReordering) {
        throw VideoWriterError("Frame reordering (B-frames) is not supported by the video writer");
    }
    if (settings.averageBitRate <= 0 || settings.maxKeyFrameIntervalFrames <= 0 ||
        settings.nominalFramesPerSecond <= 0) {
        throw VideoWriterError("Invalid video encoder settings: bit rate " +
                               std::to_string(settings.averageBitRate) + ", keyframe interval " +
                               std::to_string(settings.maxKeyFrameIntervalFrames) +
                               ", frame rate " + std::to_string(settings.nominalFramesPerSecond));
    }
    return settings;
}

}  // namespace

H264Mp4FileWriter::H264Mp4FileWriter(std::string path, VideoEncoderSettings settings,
                                     std::size_t queueCapacityFrames)
    : path_(std::move(path)),
      settings_(validSettings(settings)),
      width_(evenDimension(settings.widthPixels, "width")),
      height_(evenDimension(settings.heightPixels, "height")),
      queueCapacity_(validCapacity(queueCapacityFrames)),
      packet_(av_packet_alloc()),
      heldPacket_(av_packet_alloc()),
      converter_(width_, height_),
      // One frame more than the queue holds: the one the encoder is working on.
      pool_(width_, height_, queueCapacity_ + 1),
      queue_(queueCapacity_, nullptr) {
    if (!packet_ || !heldPacket_) {
        throw VideoWriterError("Out of memory while creating the video writer");
    }
    AVFormatContext* format = nullptr;
    const int result = avformat_alloc_output_context2(&format, nullptr, "mp4", path_.c_str());
    if (result < 0 || format == nullptr) {
        throw VideoWriterError("The MP4 muxer is not available: " + ffmpegErrorText(result));
    }
    format_.reset(format);
    // The encoder opens before the file exists, so a missing encoder leaves no empty file.
    openEncoder();
    openFile();
    encodeThread_ = std::thread([this] { encodeLoop(); });
}

int H264Mp4FileWriter::encoderThreadsFor(int widthPixels, int heightPixels, unsigned cores) {
    // A full-HD screen at 30 frames a second takes about half a core with `superfast`; one
    // thread more than that keeps the encoder ahead while the capture and the conversion share
    // the cores (with one thread alone a busy machine drops frames at 1920 x 1080).
    constexpr double kPixelsPerThread = 1920.0 * 1080.0;
    const double pixels = static_cast<double>(widthPixels) * heightPixels;
    const int wanted = 1 + static_cast<int>(std::ceil(pixels / kPixelsPerThread));
    return std::clamp(wanted, 1, std::max(1, static_cast<int>(cores)));
}

H264Mp4FileWriter::~H264Mp4FileWriter() {
    fnd::MediaTime lastFrameTime = fnd::MediaTime::zero();
    {
        std::lock_guard lock(mutex_);
        if (lastTicks_ > 0) {
            lastFrameTime = fnd::MediaTime::make(lastTicks_, kTimeBaseDenominator);
        }
    }
    finish(lastFrameTime);
}

void H264Mp4FileWriter::openEncoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        throw VideoWriterError("The H.264 encoder libx264 is not available in this FFmpeg");
    }
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_) {
        throw VideoWriterError("Out of memory while creating the H.264 encoder");
    }
    AVCodecContext& encoder = *encoder_;
    encoder.width = width_;
    encoder.height = height_;
    encoder.pix_fmt = AV_PIX_FMT_YUV420P;
    encoder.time_base = kTimeBase;
    // Frames carry their own times; the nominal rate sizes the level and the first rate
    // estimates only.
    encoder.framerate = AVRational{settings_.nominalFramesPerSecond, 1};
    encoder.bit_rate = settings_.averageBitRate;
    encoder.gop_size = settings_.maxKeyFrameIntervalFrames;
    encoder.max_b_frames = 0;
    // The converter writes BT.601 limited range; say so, or players guess BT.709 for HD sizes.
    encoder.color_range = AVCOL_RANGE_MPEG;
    encoder.colorspace = AVCOL_SPC_SMPTE170M;
    encoder.color_primaries = AVCOL_PRI_BT709;
    encoder.color_trc = AVCOL_TRC_IEC61966_2_1;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    encoder.thread_count = encoderThreadsFor(width_, height_, std::thread::hardware_concurrency());

    AVDictionary* options = nullptr;
    // `superfast` is the fastest preset that keeps CABAC and 8x8 transforms (High profile);
    // it already has no rate-control look-ahead. The tune `zerolatency` is left out on
    // purpose: it turns off variable-frame-rate input, and the average bit rate would then be
    // counted per frame instead of per second of the irregular screen frames.
    av_dict_set(&options, "preset", settings_.realTime ? "superfast" : "veryfast", 0);
    av_dict_set(&options, "profile", "high", 0);
    if (settings_.realTime) {
        av_dict_set(&options, "x264-params", "sync-lookahead=0:rc-lookahead=0", 0);
    }
    const int result = avcodec_open2(encoder_.get(), codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary.
    const AVDictionaryEntry* unused = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    const std::string unusedOption = unused ? unused->key : "";
    av_dict_free(&options);
    if (result < 0) {
        throw VideoWriterError("Couldn't open the H.264 encoder for " + std::to_string(width_) +
                               "x" + std::to_string(height_) + ": " + ffmpegErrorText(result));
    }
    if (!unusedOption.empty()) {
        throw VideoWriterError("The H.264 encoder rejected the option " + unusedOption);
    }
}

void H264Mp4FileWriter::openFile() {
    stream_ = avformat_new_stream(format_.get(), nullptr);
    if (stream_ == nullptr) {
        throw VideoWriterError("Out of memory while creating the video stream");
    }
    stream_->time_base = kTimeBase;
    int result = avcodec_parameters_from_context(stream_->codecpar, encoder_.get());
    if (result < 0) {
        throw VideoWriterError("Couldn't describe the video stream: " + ffmpegErrorText(result));
    }
    try {
        fnd::PrivateFile::prepare(path_);
    } catch (const std::system_error& error) {
        throw VideoWriterError("Couldn't create the video file " + path_ + ": " +
                               error.code().message());
    }
    AVIOContext* io = nullptr;
    result = avio_open(&io, path_.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        throw VideoWriterError("Couldn't create the video file " + path_ + ": " +
                               ffmpegErrorText(result));
    }
    io_.reset(io);
    format_->pb = io;
    result = avformat_write_header(format_.get(), nullptr);
    if (result < 0) {
        format_->pb = nullptr;
        io_.reset();
        std::remove(path_.c_str());
        throw VideoWriterError("Couldn't write the header of " + path_ + ": " +
                               ffmpegErrorText(result));
    }
}

bool H264Mp4FileWriter::isReadyForMoreMediaData() const {
    std::lock_guard lock(mutex_);
    return stage_ == Stage::writing && count_ < queueCapacity_;
}

bool H264Mp4FileWriter::append(const PixelBuffer& frame, fnd::MediaTime presentationTime) {
    if (!presentationTime.isValid() || presentationTime < fnd::MediaTime::zero()) {
        return false;
    }
    const std::int64_t ticks = ticksFor(presentationTime);
    AVFrame* picture = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (stage_ != Stage::writing || count_ >= queueCapacity_ || ticks <= lastTicks_) {
            return false;
        }
        picture = pool_.acquire();
        if (picture == nullptr) {
            return false;
        }
    }
    // The picture is ours alone until queued, so the conversion runs without the lock.
    const bool converted = converter_.convert(frame, *picture);
    {
        std::lock_guard lock(mutex_);
        if (!converted || stage_ != Stage::writing) {
            pool_.release(picture);
            return false;
        }
        // The file starts at time 0 with a picture: a first frame that came after the session
        // start is shown from the start (an MP4 edit list for the gap would leave players a
        // blank start, and the muxer mis-sizes the last sample behind one).
        picture->pts = lastTicks_ < 0 ? 0 : ticks;
        queue_[(head_ + count_) % queueCapacity_] = picture;
        ++count_;
        lastTicks_ = ticks;
    }
    queueChanged_.notify_all();
    return true;
}

void H264Mp4FileWriter::finish(fnd::MediaTime endTime) {
    {
        std::lock_guard lock(mutex_);
        if (stage_ == Stage::writing) {
            stage_ = Stage::finishing;
            endTicks_ = endTime.isValid() ? ticksFor(endTime) : lastTicks_;
        }
        encodingHeld_ = false;
    }
    queueChanged_.notify_all();
    if (encodeThread_.joinable()) {
        encodeThread_.join();
    }
}

H264Mp4FileWriter::Status H264Mp4FileWriter::status() const {
    std::lock_guard lock(mutex_);
    switch (stage_) {
        case Stage::writing:
        case Stage::finishing:
            return Status::writing;
        case Stage::completed:
            return Status::completed;
        case Stage::failed:
            return Status::failed;
    }
    return Status::failed;
}

std::string H264Mp4FileWriter::errorDescription() const {
    std::lock_guard lock(mutex_);
    return errorDescription_;
}

void H264Mp4FileWriter::setEncodingHeldForTesting(bool held) {
    {
        std::lock_guard lock(mutex_);
        encodingHeld_ = held && stage_ == Stage::writing;
    }
    queueChanged_.notify_all();
}

std::int64_t H264Mp4FileWriter::ticksFor(fnd::MediaTime time) const {
    return av_rescale_rnd(time.nanoseconds(), kTimeBaseDenominator, 1'000'000'000,
                          AV_ROUND_NEAR_INF);
}

void H264Mp4FileWriter::encodeLoop() {
    while (AVFrame* frame = nextQueuedFrame()) {
        const bool encoded = encodeFrame(frame);
        {
            std::lock_guard lock(mutex_);
            pool_.release(frame);
        }
        if (!encoded) {
            break;
        }
    }
    completeFile();
}

// The next frame to encode; nullptr when the queue is drained after finish() or the writer
// failed.
AVFrame* H264Mp4FileWriter::nextQueuedFrame() {
    std::unique_lock lock(mutex_);
    queueChanged_.wait(lock, [this] {
        return stage_ == Stage::failed || (count_ > 0 && !encodingHeld_) ||
               (count_ == 0 && stage_ == Stage::finishing);
    });
    if (stage_ == Stage::failed || count_ == 0) {
        return nullptr;
    }
    AVFrame* frame = queue_[head_];
    head_ = (head_ + 1) % queueCapacity_;
    --count_;
    lock.unlock();
    queueChanged_.notify_all();
    return frame;
}

bool H264Mp4FileWriter::encodeFrame(const AVFrame* frame) {
    const int result = avcodec_send_frame(encoder_.get(), frame);
    if (result < 0) {
        const double seconds = frame ? static_cast<double>(frame->pts) / kTimeBaseDenominator : 0.0;
        fail((frame ? "Encoding the video frame at " + std::to_string(seconds) + " s failed: "
                    : std::string("Flushing the video encoder failed: ")) +
             ffmpegErrorText(result));
        return false;
    }
    return receivePackets();
}

bool H264Mp4FileWriter::receivePackets() {
    for (;;) {
        const int result = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return true;
        }
        if (result < 0) {
            fail("Receiving encoded video failed: " + ffmpegErrorText(result));
            return false;
        }
        const bool written = writePacket(*packet_);
        av_packet_unref(packet_.get());
        if (!written) {
            return false;
        }
    }
}

bool H264Mp4FileWriter::writePacket(AVPacket& packet) {
    av_packet_rescale_ts(&packet, encoder_->time_base, stream_->time_base);
    packet.stream_index = stream_->index;
    if (hasHeldPacket_ && !writeHeldPacket(packet.dts - heldPacket_->dts)) {
        return false;
    }
    av_packet_move_ref(heldPacket_.get(), &packet);
    hasHeldPacket_ = true;
    return true;
}

bool H264Mp4FileWriter::writeHeldPacket(std::int64_t durationTicks) {
    heldPacket_->duration = std::max<std::int64_t>(durationTicks, 1);
    // av_write_frame leaves the packet to us and keeps the order we give: one stream needs no
    // interleaving.
    const int result = av_write_frame(format_.get(), heldPacket_.get());
    av_packet_unref(heldPacket_.get());
    hasHeldPacket_ = false;
    if (result < 0) {
        fail("Writing video to " + path_ + " failed: " + ffmpegErrorText(result));
        return false;
    }
    ++packetsWritten_;
    return true;
}

void H264Mp4FileWriter::completeFile() {
    bool succeeded = status() != Status::failed;
    if (succeeded) {
        // Sending no frame flushes the pictures libx264's threads still hold.
        succeeded = encodeFrame(nullptr);
    }
    std::int64_t endTicks = 0;
    {
        std::lock_guard lock(mutex_);
        endTicks = av_rescale_q(endTicks_, kTimeBase, stream_->time_base);
    }
    if (succeeded && hasHeldPacket_) {
        succeeded = writeHeldPacket(endTicks - heldPacket_->pts);
    }
    if (succeeded && packetsWritten_ == 0) {
        fail("No video frame was written to " + path_);
        succeeded = false;
    }
    // The trailer is written even after a failure: whatever reached the file stays playable.
    const int trailerResult = av_write_trailer(format_.get());
    if (succeeded && trailerResult < 0) {
        fail("Finishing " + path_ + " failed: " + ffmpegErrorText(trailerResult));
        succeeded = false;
    }
    if (!closeFile() && succeeded) {
        succeeded = false;
    }
    std::lock_guard lock(mutex_);
    if (succeeded && stage_ == Stage::finishing) {
        stage_ = Stage::completed;
    }
}

bool H264Mp4FileWriter::closeFile() {
    format_->pb = nullptr;
    AVIOContext* io = io_.release();
    const int result = avio_closep(&io);
    if (result < 0) {
        fail("Closing " + path_ + " failed: " + ffmpegErrorText(result));
        return false;
    }
    return true;
}

void H264Mp4FileWriter::fail(const std::string& description) {
    {
        std::lock_guard lock(mutex_);
        if (stage_ != Stage::failed) {
            stage_ = Stage::failed;
            errorDescription_ = description;
        }
        while (count_ > 0) {
            pool_.release(queue_[head_]);
            head_ = (head_ + 1) % queueCapacity_;
            --count_;
        }
    }
    queueChanged_.notify_all();
}

}  // namespace rrc
