#include "RadidudaRozCaptureLib/Media/I420FramePool.h"

#include <new>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace rrc {

I420FramePool::I420FramePool(int widthPixels, int heightPixels, std::size_t frameCount) {
    frames_.reserve(frameCount);
    free_.reserve(frameCount);
    for (std::size_t i = 0; i < frameCount; ++i) {
        AVFramePtr frame(av_frame_alloc());
        if (!frame) {
            throw std::bad_alloc();
        }
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = widthPixels;
        frame->height = heightPixels;
        // Alignment 0 lets FFmpeg pick the SIMD alignment of this machine for every plane.
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            throw std::bad_alloc();
        }
        free_.push_back(frame.get());
        frames_.push_back(std::move(frame));
    }
}

AVFrame* I420FramePool::acquire() {
    if (free_.empty()) {
        return nullptr;
    }
    AVFrame* frame = free_.back();
    free_.pop_back();
    // An encoder may still hold a reference to the picture it was given; writing into shared
    // data would change a frame it has not consumed yet. Copying is the rare fallback.
    if (av_frame_make_writable(frame) < 0) {
        free_.push_back(frame);
        return nullptr;
    }
    return frame;
}

void I420FramePool::release(AVFrame* frame) {
    frame->pts = AV_NOPTS_VALUE;
    free_.push_back(frame);
}

}  // namespace rrc
