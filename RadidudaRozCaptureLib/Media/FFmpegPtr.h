#pragma once

// Owning handles for the FFmpeg objects the capture library's writers use. Every FFmpeg
// object lives in one of these, so an early return or an exception never leaks a context.
//
// THREADING CONTRACT: plain owning pointers; an object is used by one thread at a time (its
// writer's encode thread), as FFmpeg requires.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace rrc {

struct AVFormatContextDeleter {
    // An output context owns its streams; its IO context is closed separately (AVIOContextPtr)
    // because the muxer never opened it.
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};

struct AVCodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};

struct AVFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

struct AVPacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

struct SwsContextDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

struct SwrContextDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

struct AVIOContextDeleter {
    // avio_closep flushes the buffered bytes and closes the file opened with avio_open.
    void operator()(AVIOContext* context) const { avio_closep(&context); }
};

using AVFormatContextPtr = std::unique_ptr<AVFormatContext, AVFormatContextDeleter>;
using AVCodecContextPtr = std::unique_ptr<AVCodecContext, AVCodecContextDeleter>;
using AVFramePtr = std::unique_ptr<AVFrame, AVFrameDeleter>;
using AVPacketPtr = std::unique_ptr<AVPacket, AVPacketDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using AVIOContextPtr = std::unique_ptr<AVIOContext, AVIOContextDeleter>;

// The text FFmpeg gives for an error code, for messages and logs.
inline std::string ffmpegErrorText(int errorCode) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(errorCode, text, sizeof text);
    return text;
}

}  // namespace rrc
