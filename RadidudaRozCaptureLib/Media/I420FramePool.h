#pragma once

#include <cstddef>
#include <vector>

#include "RadidudaRozCaptureLib/Media/FFmpegPtr.h"

namespace rrc {

// A fixed set of I420 (YUV 4:2:0, 8-bit) frames of one size, allocated once and handed out
// again and again, so that a recording never allocates a picture per frame.
//
// THREADING CONTRACT: not thread-safe; its owner serializes every call (the H.264 writer does
// so under its queue lock). A frame that is out of the pool belongs to whoever acquired it.
class I420FramePool {
public:
    // Allocates `frameCount` frames of `widthPixels` x `heightPixels`; throws std::bad_alloc
    // when FFmpeg cannot allocate them.
    I420FramePool(int widthPixels, int heightPixels, std::size_t frameCount);

    // A free frame, writable, or nullptr when every frame is out.
    AVFrame* acquire();
    // Hands a frame taken with acquire() back; its data stays allocated for the next use.
    void release(AVFrame* frame);

    std::size_t freeCount() const { return free_.size(); }
    std::size_t frameCount() const { return frames_.size(); }

private:
    std::vector<AVFramePtr> frames_;
    // Reserved for every frame at construction, so release() never allocates.
    std::vector<AVFrame*> free_;
};

}  // namespace rrc
