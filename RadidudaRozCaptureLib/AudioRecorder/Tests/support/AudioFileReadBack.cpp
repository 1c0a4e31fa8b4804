/*
 * Decodes a finished audio file so tests can check what a recorder wrote. read opens the
 * container, picks its best audio stream and opens a decoder from that stream's parameters. It
 * copies the format, codec, profile, rate, channel and duration metadata into the result, then
 * feeds every packet of that stream through the decoder, keeping only the first channel's samples.
 * rms and firstSoundSeconds then scan those samples, turning seconds into sample indices with
 * sampleRate.
 */
#include "RadidudaRozCaptureLib/AudioRecorder/Tests/support/AudioFileReadBack.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "RadidudaRozCaptureLib/Media/FFmpegPtr.h"

namespace rrc::testing {

namespace {

// avformat_close_input takes the address of the pointer, so it is wrapped in a functor for
// unique_ptr.
struct InputContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// Returns sample `index` of the first channel; planar formats read plane 0 directly, interleaved
// float steps over the other channels (stereo index 3 reads element 6), and S16P is scaled by
// 32768 to about -1..1; any other format throws.
float sampleOf(const AVFrame& frame, int index) {
    switch (frame.format) {
        case AV_SAMPLE_FMT_FLTP:
            return reinterpret_cast<const float*>(frame.extended_data[0])[index];
        case AV_SAMPLE_FMT_FLT:
            return reinterpret_cast<const float*>(
                frame.extended_data[0])[index * frame.ch_layout.nb_channels];
        case AV_SAMPLE_FMT_S16P:
            return static_cast<float>(
                       reinterpret_cast<const std::int16_t*>(frame.extended_data[0])[index]) /
                   32768.0F;
        default:
            throw std::runtime_error("unexpected decoded sample format");
    }
}

}  // namespace

// Times become indices by truncation, with the start clamped at 0 and the end at the decoded
// length; at 48 kHz, 1.0 to 1.5 s covers indices 48000 to 71999, which is 24000 samples.
double AudioFileReadBack::rms(double fromSeconds, double toSeconds) const {
    const auto from = static_cast<std::size_t>(std::max(0.0, fromSeconds * sampleRate));
    const auto to = std::min(firstChannel.size(), static_cast<std::size_t>(toSeconds * sampleRate));
    // An empty, reversed or wholly out-of-range window counts as silent rather than dividing by
    // zero.
    if (to <= from) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(firstChannel[i]) * firstChannel[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Returns the first index over the threshold divided by the rate, so at 44100 Hz index 2205 gives
// 0.05 s.
double AudioFileReadBack::firstSoundSeconds(float threshold) const {
    for (std::size_t i = 0; i < firstChannel.size(); ++i) {
        if (std::fabs(firstChannel[i]) > threshold) {
            return static_cast<double>(i) / sampleRate;
        }
    }
    return -1.0;
}

AudioFileReadBack AudioFileReadBack::read(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    // The context is owned by the unique_ptr only once opening succeeded, so every later throw
    // closes it.
    std::unique_ptr<AVFormatContext, InputContextDeleter> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        throw std::runtime_error("no stream info in " + path);
    }
    const int streamIndex =
        av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0) {
        throw std::runtime_error("no audio stream in " + path);
    }
    const AVStream* stream = format->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        throw std::runtime_error("cannot open the decoder");
    }

    AudioFileReadBack result;
    result.containerName = format->iformat->name;
    result.codecName = avcodec_get_name(stream->codecpar->codec_id);
    const char* profile =
        avcodec_profile_name(stream->codecpar->codec_id, stream->codecpar->profile);
    // Codecs without a named profile give null, stored as an empty string.
    result.profileName = profile != nullptr ? profile : "";
    result.sampleRate = stream->codecpar->sample_rate;
    result.channelCount = stream->codecpar->ch_layout.nb_channels;
    result.bitRate = stream->codecpar->bit_rate;
    // The duration is in time_base units (88200 at 1/44100 is 2.0 s); without one the field stays
    // 0.
    if (stream->duration != AV_NOPTS_VALUE) {
        result.containerDurationSeconds =
            static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }

    AVPacketPtr packet(av_packet_alloc());
    AVFramePtr frame(av_frame_alloc());
    // Pulls every frame the decoder has ready until it reports it needs more input or is done,
    // unreferencing each so the one frame can be reused.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            for (int i = 0; i < frame->nb_samples; ++i) {
                result.firstChannel.push_back(sampleOf(*frame, i));
            }
            av_frame_unref(frame.get());
        }
    };
    // Packets of other streams are skipped, and each packet is unreferenced so it can be refilled.
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            avcodec_send_packet(decoder.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    // A null packet flushes the decoder, so the frames it still holds reach firstChannel.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return result;
}

}  // namespace rrc::testing
