#pragma once

#include "RadidudaRozCaptureLib/Media/PixelBuffer.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace rrc {

// The output pictures of one stream, reused: a picture comes back to the pool when the last
// holder (the frame queue, the writer) lets go of it. At most `capacity` pictures are in
// flight, the stream's queue depth; when all are out, the stream drops the frame instead of
// allocating, as a capture with a full queue does.
//
// THREADING CONTRACT: acquire() from one thread (the capture thread); holders on other threads
// only release their references. A released picture returns under the pool's lock, so its last
// holder's reads happen before the capture thread writes it again. Pictures still held when
// the pool goes are freed by their last holder.
class PixelBufferPool {
public:
    PixelBufferPool(int widthPixels, int heightPixels, std::size_t capacity);

    // A picture nobody else holds, or nullptr when `capacity` pictures are still in flight.
    std::shared_ptr<PixelBuffer> acquire();

    int widthPixels() const { return width_; }
    int heightPixels() const { return height_; }

private:
    // What the pictures' holders hand back to; outlives the pool while pictures are out.
    struct ReturnedPictures {
        std::mutex mutex;
        std::vector<std::unique_ptr<PixelBuffer>> pictures;
    };

    std::shared_ptr<PixelBuffer> lend(std::unique_ptr<PixelBuffer> picture);

    int width_;
    int height_;
    std::size_t capacity_;
    std::size_t created_ = 0;
    std::shared_ptr<ReturnedPictures> returned_ = std::make_shared<ReturnedPictures>();
};

}  // namespace rrc
