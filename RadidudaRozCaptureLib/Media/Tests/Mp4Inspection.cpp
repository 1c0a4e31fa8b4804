/*
 * Test helpers that read MP4 files back with libavformat and libavcodec, and that make BGRA test
 * pictures. readMp4VideoTrack and decodeMp4Video both open the file through openVideo, which picks
 * the best video stream, and both read every packet but keep only that stream's. The first records
 * stream parameters and packet timing; the second sends the packets through a single-threaded
 * decoder and copies each I420 picture into tightly packed planes, which rgbAt turns back into
 * RGB.
 */
#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "RadidudaRozCaptureLib/Media/FFmpegPtr.h"

namespace rrc::testing {

namespace {

// avformat_close_input needs the address of a pointer, so it is given the deleter's local copy.
struct InputContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;

// The stream belongs to the format context, so it is usable only while `format` is alive.
struct OpenedInput {
    InputContextPtr format;
    AVStream* stream = nullptr;
};

OpenedInput openVideo(const std::string& path) {
    AVFormatContext* raw = nullptr;
    int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        throw std::runtime_error("Cannot open " + path + ": " + ffmpegErrorText(result));
    }
    // The context is wrapped before the next call so that the throws below still close the file.
    OpenedInput input{InputContextPtr(raw), nullptr};
    result = avformat_find_stream_info(raw, nullptr);
    if (result < 0) {
        throw std::runtime_error("No stream info in " + path + ": " + ffmpegErrorText(result));
    }
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        throw std::runtime_error("No video stream in " + path);
    }
    input.stream = raw->streams[index];
    return input;
}

// Copies `height` rows of `width` bytes and drops any row padding, so the result is indexed row *
// width + column. For example, a 64 x 48 luma plane gives 3072 bytes whatever its linesize.
std::vector<std::uint8_t> copyPlane(const AVFrame& frame, int plane, int width, int height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        std::copy_n(frame.data[plane] + static_cast<std::ptrdiff_t>(row) * frame.linesize[plane],
                    width, bytes.begin() + static_cast<std::ptrdiff_t>(row) * width);
    }
    return bytes;
}

DecodedPicture pictureFrom(const AVFrame& frame) {
    if (frame.format != AV_PIX_FMT_YUV420P) {
        throw std::runtime_error("Decoded picture is not I420");
    }
    DecodedPicture picture;
    picture.pts = frame.pts;
    picture.widthPixels = frame.width;
    picture.heightPixels = frame.height;
    picture.y = copyPlane(frame, 0, frame.width, frame.height);
    picture.u = copyPlane(frame, 1, frame.width / 2, frame.height / 2);
    picture.v = copyPlane(frame, 2, frame.width / 2, frame.height / 2);
    return picture;
}

// Rounds to the nearest integer, then limits the result to 0..255. For example, 255.6 gives 255
// and -0.4 gives 0.
int clampByte(double value) {
    return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

}  // namespace

// Reads without decoding, keeping pts, dts, duration and the key flag in the stream's time base
// and in file order.
Mp4VideoTrack readMp4VideoTrack(const std::string& path) {
    OpenedInput input = openVideo(path);
    const AVCodecParameters& parameters = *input.stream->codecpar;
    Mp4VideoTrack track;
    track.widthPixels = parameters.width;
    track.heightPixels = parameters.height;
    track.profile = parameters.profile;
    track.level = parameters.level;
    track.videoDelay = parameters.video_delay;
    track.colorSpace = parameters.color_space;
    track.colorRange = parameters.color_range;
    track.timeBaseNumerator = input.stream->time_base.num;
    track.timeBaseDenominator = input.stream->time_base.den;
    track.startTime = input.stream->start_time;
    track.streamDuration = input.stream->duration;
    track.formatDurationMicroseconds = input.format->duration;
    AVPacketPtr packet(av_packet_alloc());
    // Each read gives the packet a new reference, so it is unreferenced before the next read. A
    // negative result ends the loop, whether it means end of file or a read error.
    while (av_read_frame(input.format.get(), packet.get()) >= 0) {
        if (packet->stream_index == input.stream->index) {
            track.packets.push_back({packet->pts, packet->dts, packet->duration,
                                     (packet->flags & AV_PKT_FLAG_KEY) != 0});
        }
        av_packet_unref(packet.get());
    }
    return track;
}

std::vector<DecodedPicture> decodeMp4Video(const std::string& path) {
    OpenedInput input = openVideo(path);
    const AVCodec* codec = avcodec_find_decoder(input.stream->codecpar->codec_id);
    if (codec == nullptr) {
        throw std::runtime_error("No decoder for " + path);
    }
    AVCodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), input.stream->codecpar);
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        throw std::runtime_error("Cannot open the decoder for " + path);
    }
    std::vector<DecodedPicture> pictures;
    AVPacketPtr packet(av_packet_alloc());
    AVFramePtr frame(av_frame_alloc());
    // Takes every picture the decoder has ready. A negative result (more input needed, or drained)
    // ends the loop. Each picture is copied before its frame is unreferenced for reuse.
    const auto receiveAll = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            pictures.push_back(pictureFrom(*frame));
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.format.get(), packet.get()) >= 0) {
        if (packet->stream_index == input.stream->index) {
            avcodec_send_packet(decoder.get(), packet.get());
            receiveAll();
        }
        av_packet_unref(packet.get());
    }
    // A null packet starts draining, so the decoder gives out the pictures it still holds back.
    avcodec_send_packet(decoder.get(), nullptr);
    receiveAll();
    return pictures;
}

// Applies BT.601 limited range: luma is taken as (Y - 16) * 1.164, chroma is centred on 128, and
// each 2 x 2 block shares the chroma sample at (row / 2, x / 2). For example, Y = 235 with U = V =
// 128 gives 254.9 in each channel, which rounds to 255.
Rgb DecodedPicture::rgbAt(int x, int row) const {
    const double luma = 1.164 * (y[static_cast<std::size_t>(row) * widthPixels + x] - 16);
    const std::size_t chromaIndex = static_cast<std::size_t>(row / 2) * (widthPixels / 2) + x / 2;
    const double cb = u[chromaIndex] - 128;
    const double cr = v[chromaIndex] - 128;
    return Rgb{clampByte(luma + 1.596 * cr), clampByte(luma - 0.392 * cb - 0.813 * cr),
               clampByte(luma + 2.017 * cb)};
}

// Writes BGRA order with alpha 255. Nothing clips the rectangle, so it must lie inside the frame.
void fillRect(PixelBuffer& frame, int x, int y, int widthPixels, int heightPixels, Rgb colour) {
    for (int row = y; row < y + heightPixels; ++row) {
        std::uint8_t* pixel = frame.row(row) + static_cast<std::ptrdiff_t>(x) * 4;
        for (int column = 0; column < widthPixels; ++column, pixel += 4) {
            pixel[0] = static_cast<std::uint8_t>(colour.blue);
            pixel[1] = static_cast<std::uint8_t>(colour.green);
            pixel[2] = static_cast<std::uint8_t>(colour.red);
            pixel[3] = 255;
        }
    }
}

PixelBuffer solidFrame(int widthPixels, int heightPixels, Rgb colour) {
    PixelBuffer frame(widthPixels, heightPixels);
    fillRect(frame, 0, 0, widthPixels, heightPixels, colour);
    return frame;
}

// Blue is 255 on bars 16 columns wide every 48 columns, with a gradient elsewhere. The bars move 7
// columns left per index: at index 0 the bar covers columns 0..15, at index 1 columns 0..8.
PixelBuffer movingFrame(int widthPixels, int heightPixels, int index) {
    PixelBuffer frame(widthPixels, heightPixels);
    for (int row = 0; row < heightPixels; ++row) {
        std::uint8_t* pixel = frame.row(row);
        for (int column = 0; column < widthPixels; ++column, pixel += 4) {
            const bool onBar = ((column + index * 7) / 16) % 3 == 0;
            pixel[0] = static_cast<std::uint8_t>(onBar ? 255 : (column * 255) / widthPixels);
            pixel[1] = static_cast<std::uint8_t>((row * 255) / heightPixels);
            pixel[2] = static_cast<std::uint8_t>((column + row + index * 5) & 0xff);
            pixel[3] = 255;
        }
    }
    return frame;
}

// Every byte of the buffer, alpha included, comes from the seeded generator, so the same seed
// always gives the same picture.
PixelBuffer noiseFrame(int widthPixels, int heightPixels, unsigned seed) {
    PixelBuffer frame(widthPixels, heightPixels);
    std::minstd_rand random(seed);
    for (std::size_t i = 0; i < frame.sizeBytes(); ++i) {
        frame.data()[i] = static_cast<std::uint8_t>(random() >> 8);
    }
    return frame;
}

}  // namespace rrc::testing
