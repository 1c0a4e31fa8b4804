/*
 * Encodes audio into an M4A file with AAC: the constructor opens the container, encoder and output
 * file and writes the header, or throws. Incoming interleaved float samples of any rate and
 * channel count go through a resampler into the per-channel buffers in `pending_`, in the writer's
 * fixed format. Full encoder frames are cut from there, with `kHoldbackFrames` kept back, and each
 * frame's packets go to the container. finish() drains the resampler, trims the timeline to an
 * optional end frame, flushes the encoder and writes the trailer. Any error logs a message and
 * moves the writer to `failed`, after which every append and finish() returns false.
 */
#include "RadidudaRozCaptureLib/AudioRecorder/AacFileWriter.h"

#include "Foundation/System/PrivateFile.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"

#include <system_error>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <iostream>

namespace rrc {

namespace {

// Fills in the standard layout for that channel count; mono and stereo both pass through here.
AVChannelLayout defaultLayout(int channelCount) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channelCount);
    return layout;
}

}  // namespace

// Each step throws on failure. Everything made so far is held by the owning members, so a throw
// releases it.
AacFileWriter::AacFileWriter(const std::string& path) {
    AVFormatContext* format = nullptr;
    // The "ipod" muxer writes the M4A container, whatever extension the path has.
    int result = avformat_alloc_output_context2(&format, nullptr, "ipod", path.c_str());
    if (result < 0 || format == nullptr) {
        throw AudioWriterError("Cannot create the M4A container: " + ffmpegErrorText(result));
    }
    format_.reset(format);

    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (codec == nullptr) {
        throw AudioWriterError("The AAC encoder is not available");
    }
    encoder_.reset(avcodec_alloc_context3(codec));
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->sample_rate = kSampleRate;
    encoder_->ch_layout = defaultLayout(kChannelCount);
    encoder_->bit_rate = kBitRate;
    encoder_->profile = FF_PROFILE_AAC_LOW;
    encoder_->time_base = AVRational{1, kSampleRate};
    // Containers that want the codec setup in their header need the encoder to produce it once,
    // not in each packet.
    if ((format_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if ((result = avcodec_open2(encoder_.get(), codec, nullptr)) < 0) {
        throw AudioWriterError("Cannot open the AAC encoder: " + ffmpegErrorText(result));
    }

    stream_ = avformat_new_stream(format_.get(), nullptr);
    if (stream_ == nullptr) {
        throw AudioWriterError("Cannot add the audio stream");
    }
    stream_->time_base = encoder_->time_base;
    if ((result = avcodec_parameters_from_context(stream_->codecpar, encoder_.get())) < 0) {
        throw AudioWriterError("Cannot describe the audio stream: " + ffmpegErrorText(result));
    }

    // PrivateFile::prepare() creates the file before libavformat opens it by path.
    try {
        fnd::PrivateFile::prepare(path);
    } catch (const std::system_error& error) {
        throw AudioWriterError("Cannot create " + path + ": " + error.code().message());
    }
    AVIOContext* io = nullptr;
    if ((result = avio_open(&io, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        throw AudioWriterError("Cannot create " + path + ": " + ffmpegErrorText(result));
    }
    io_.reset(io);
    format_->pb = io_.get();
    if ((result = avformat_write_header(format_.get(), nullptr)) < 0) {
        throw AudioWriterError("Cannot write the M4A header: " + ffmpegErrorText(result));
    }

    // Allocated once and reused for every full frame and every received packet.
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_) {
        throw AudioWriterError("Out of memory");
    }
}

AacFileWriter::~AacFileWriter() {
    // A writer that was never finished still leaves a playable file behind.
    if (state_ == State::writing) {
        finish();
    }
}

// Position on the output timeline just after the last appended sample, in frames at kSampleRate:
// frames already encoded, plus frames waiting in `pending_`, plus what the resampler still holds.
std::int64_t AacFileWriter::queuedFrames() const {
    std::int64_t resamplerDelay =
        resampler_ ? swr_get_delay(resampler_.get(), kSampleRate) : std::int64_t{0};
    return encodedFrames_ + static_cast<std::int64_t>(pending_[0].size()) + resamplerDelay;
}

// `failed` is final: every public call checks for `writing`, and the destructor then skips
// finish().
bool AacFileWriter::fail(const std::string& what, int errorCode) {
    ConsoleOutput::printLine("Audio writer: " + std::string(what) + ": " +
                             ffmpegErrorText(errorCode));
    state_ = State::failed;
    return false;
}

// Returns true at once when the input format has not changed, so the resampler's internal state
// runs on across calls.
bool AacFileWriter::configureResampler(int sampleRate, int channelCount) {
    if (resampler_ && sampleRate == inputSampleRate_ && channelCount == inputChannelCount_) {
        return true;
    }
    // A format change keeps the samples already inside the old resampler.
    if (resampler_ && !drainResampler()) {
        return false;
    }
    AVChannelLayout outLayout = defaultLayout(kChannelCount);
    AVChannelLayout inLayout = defaultLayout(channelCount);
    SwrContext* context = nullptr;
    // Input is interleaved float and output is planar float, matching `pending_`, one vector per
    // output channel.
    int result = swr_alloc_set_opts2(&context, &outLayout, AV_SAMPLE_FMT_FLTP, kSampleRate,
                                     &inLayout, AV_SAMPLE_FMT_FLT, sampleRate, 0, nullptr);
    // Wrapping before the result check means the context is freed on every early return below.
    SwrContextPtr resampler(context);
    if (result < 0) {
        return fail("cannot configure the resampler", result);
    }
    if (channelCount == 1) {
        // A mono microphone goes to both channels at its own level; the library's default
        // spreads a centre channel at -3 dB, which would make every mono recording quieter.
        const double bothChannels[kChannelCount] = {1.0, 1.0};
        // With a stride of 1, the two entries are the gains of the single input channel into the
        // left and right outputs.
        if ((result = swr_set_matrix(resampler.get(), bothChannels, 1)) < 0) {
            return fail("cannot route the mono input", result);
        }
    }
    if ((result = swr_init(resampler.get())) < 0) {
        return fail("cannot start the resampler", result);
    }
    resampler_ = std::move(resampler);
    inputSampleRate_ = sampleRate;
    inputChannelCount_ = channelCount;
    return true;
}

bool AacFileWriter::appendInterleaved(const float* samples, std::int64_t frameCount, int sampleRate,
                                      int channelCount) {
    // The format is checked before the empty-input shortcut, so zero frames with a bad rate still
    // fails.
    if (state_ != State::writing || sampleRate <= 0 || channelCount <= 0) {
        return false;
    }
    if (frameCount <= 0) {
        return true;
    }
    if (!configureResampler(sampleRate, channelCount)) {
        return false;
    }
    const int inCount = static_cast<int>(frameCount);
    // Upper bound on the output for this input. The buffers grow by that much, are written in
    // place, and are then cut back to what was actually converted, or to their old size if the
    // conversion fails.
    const int outCapacity = swr_get_out_samples(resampler_.get(), inCount);
    std::array<std::size_t, kChannelCount> offsets{};
    std::array<std::uint8_t*, kChannelCount> outputs{};
    for (int channel = 0; channel < kChannelCount; ++channel) {
        offsets[channel] = pending_[channel].size();
        pending_[channel].resize(offsets[channel] + static_cast<std::size_t>(outCapacity));
        outputs[channel] =
            reinterpret_cast<std::uint8_t*>(pending_[channel].data() + offsets[channel]);
    }
    const auto* input = reinterpret_cast<const std::uint8_t*>(samples);
    int converted = swr_convert(resampler_.get(), outputs.data(), outCapacity, &input, inCount);
    for (int channel = 0; channel < kChannelCount; ++channel) {
        pending_[channel].resize(offsets[channel] +
                                 static_cast<std::size_t>(std::max(converted, 0)));
    }
    if (converted < 0) {
        return fail("cannot resample", converted);
    }
    // Frames held back stay in `pending_`, where finish() with an end frame can still cut them.
    return encodeFullFrames(kHoldbackFrames);
}

bool AacFileWriter::appendSilence(std::int64_t frameCount) {
    if (state_ != State::writing) {
        return false;
    }
    // Silence goes behind whatever the resampler still holds, so the order on the timeline
    // stays the order of the calls.
    if (resampler_ && !drainResampler()) {
        return false;
    }
    // A negative count adds nothing.
    for (auto& channel : pending_) {
        channel.resize(
            channel.size() + static_cast<std::size_t>(std::max<std::int64_t>(frameCount, 0)), 0.0F);
    }
    return encodeFullFrames(kHoldbackFrames);
}

bool AacFileWriter::drainResampler() {
    // Asks for 32 frames beyond the reported delay, so the flush is not cut short by the output
    // capacity.
    const int delay = static_cast<int>(swr_get_delay(resampler_.get(), kSampleRate)) + 32;
    std::array<std::size_t, kChannelCount> offsets{};
    std::array<std::uint8_t*, kChannelCount> outputs{};
    for (int channel = 0; channel < kChannelCount; ++channel) {
        offsets[channel] = pending_[channel].size();
        pending_[channel].resize(offsets[channel] + static_cast<std::size_t>(delay));
        outputs[channel] =
            reinterpret_cast<std::uint8_t*>(pending_[channel].data() + offsets[channel]);
    }
    // Null input with a count of zero makes the resampler flush what it holds.
    int converted = swr_convert(resampler_.get(), outputs.data(), delay, nullptr, 0);
    for (int channel = 0; channel < kChannelCount; ++channel) {
        pending_[channel].resize(offsets[channel] +
                                 static_cast<std::size_t>(std::max(converted, 0)));
    }
    // The context is dropped even on error. The next append builds a new one, since the stored
    // input format is cleared.
    resampler_.reset();
    inputSampleRate_ = 0;
    inputChannelCount_ = 0;
    if (converted < 0) {
        return fail("cannot flush the resampler", converted);
    }
    return true;
}

// Encodes whole frames while more than `keepFrames` would remain, then erases the used samples
// once. Example: 2500 pending, a frame size of 1024 and nothing kept gives two frames, with 452
// samples left.
bool AacFileWriter::encodeFullFrames(std::size_t keepFrames) {
    const auto frameSize = static_cast<std::size_t>(encoder_->frame_size);
    std::size_t consumed = 0;
    while (pending_[0].size() - consumed >= frameSize + keepFrames) {
        frame_->nb_samples = encoder_->frame_size;
        frame_->format = encoder_->sample_fmt;
        frame_->sample_rate = kSampleRate;
        av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout);
        // The frame buffer is allocated on first use. Later it is made writable again, because the
        // encoder may still hold a reference to the last one.
        if (frame_->data[0] == nullptr) {
            if (int result = av_frame_get_buffer(frame_.get(), 0); result < 0) {
                return fail("cannot allocate an audio frame", result);
            }
        } else if (int result = av_frame_make_writable(frame_.get()); result < 0) {
            return fail("cannot reuse the audio frame", result);
        }
        for (int channel = 0; channel < kChannelCount; ++channel) {
            std::copy_n(pending_[channel].begin() + static_cast<std::ptrdiff_t>(consumed),
                        frameSize, reinterpret_cast<float*>(frame_->data[channel]));
        }
        // Time stamps count samples, matching the 1/kSampleRate time base.
        frame_->pts = encodedFrames_;
        if (!sendFrame(frame_.get())) {
            return false;
        }
        encodedFrames_ += encoder_->frame_size;
        consumed += frameSize;
    }
    for (auto& channel : pending_) {
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
    return true;
}

// Cuts each channel to `frameLimit` frames, or empties it when the limit is negative, then encodes
// everything left, ending with a short frame if needed.
bool AacFileWriter::encodePending(std::int64_t frameLimit) {
    for (auto& channel : pending_) {
        if (static_cast<std::int64_t>(channel.size()) > frameLimit) {
            channel.resize(static_cast<std::size_t>(std::max<std::int64_t>(frameLimit, 0)));
        }
    }
    if (!encodeFullFrames(0)) {
        return false;
    }
    // Left over after the loop, so always shorter than one encoder frame.
    const int remaining = static_cast<int>(pending_[0].size());
    if (remaining == 0) {
        return true;
    }
    // The encoder takes one short frame at the very end.
    AVFramePtr last(av_frame_alloc());
    last->nb_samples = remaining;
    last->format = encoder_->sample_fmt;
    last->sample_rate = kSampleRate;
    av_channel_layout_copy(&last->ch_layout, &encoder_->ch_layout);
    if (int result = av_frame_get_buffer(last.get(), 0); result < 0) {
        return fail("cannot allocate the last audio frame", result);
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        std::copy(pending_[channel].begin(), pending_[channel].end(),
                  reinterpret_cast<float*>(last->data[channel]));
        pending_[channel].clear();
    }
    last->pts = encodedFrames_;
    if (!sendFrame(last.get())) {
        return false;
    }
    encodedFrames_ += remaining;
    return true;
}

// A null frame flushes the encoder. The loop writes every packet it has ready, rescaled to the
// stream's time base.
bool AacFileWriter::sendFrame(const AVFrame* frame) {
    int result = avcodec_send_frame(encoder_.get(), frame);
    if (result < 0) {
        return fail("cannot encode audio", result);
    }
    while ((result = avcodec_receive_packet(encoder_.get(), packet_.get())) >= 0) {
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        result = av_interleaved_write_frame(format_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (result < 0) {
            return fail("cannot write audio", result);
        }
    }
    // EAGAIN means more input is needed and EOF means the flush is done; any other error is a
    // failure.
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        return fail("cannot encode audio", result);
    }
    return true;
}

// With a negative endFrame everything pending is kept. Otherwise the timeline stops at endFrame.
// Example: 4096 frames encoded and endFrame 5000 keep 904 pending frames, and an endFrame below
// 4096 drops all of them.
bool AacFileWriter::finish(std::int64_t endFrame) {
    if (state_ != State::writing) {
        return false;
    }
    if (resampler_ && !drainResampler()) {
        return false;
    }
    const std::int64_t limit =
        endFrame < 0 ? static_cast<std::int64_t>(pending_[0].size()) : endFrame - encodedFrames_;
    // Pending samples go in first, then the null flush frame, so the encoder's last packets reach
    // the file before the trailer.
    if (!encodePending(limit) || !sendFrame(nullptr)) {
        return false;
    }
    if (int result = av_write_trailer(format_.get()); result < 0) {
        return fail("cannot finish the M4A file", result);
    }
    // Closing the file only after the trailer is written leaves a complete file on disk.
    io_.reset();
    format_->pb = nullptr;
    state_ = State::finished;
    return true;
}

}  // namespace rrc
