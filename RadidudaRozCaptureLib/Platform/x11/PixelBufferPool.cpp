#include "RadidudaRozCaptureLib/Platform/x11/PixelBufferPool.h"

#include <atomic>

namespace rrc {

PixelBufferPool::PixelBufferPool(int widthPixels, int heightPixels, std::size_t capacity)
    : width_(widthPixels), height_(heightPixels), capacity_(capacity) {}

std::shared_ptr<PixelBuffer> PixelBufferPool::acquire() {
    for (const std::shared_ptr<PixelBuffer>& buffer : buffers_) {
        if (buffer.use_count() == 1) {
            // The other holders' reads happen before their release of the reference.
            std::atomic_thread_fence(std::memory_order_acquire);
            return buffer;
        }
    }
    if (buffers_.size() >= capacity_) {
        return nullptr;
    }
    buffers_.push_back(std::make_shared<PixelBuffer>(width_, height_));
    return buffers_.back();
}

}  // namespace rrc
