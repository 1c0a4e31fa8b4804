/*
 * Lends buffers as shared_ptrs whose deleter pushes them back onto a shared list instead of
 * freeing them. acquire reuses returned buffers first and allocates a new one only while fewer
 * than capacity exist.
 */
#include "RadidudaRozCaptureLib/Platform/x11/PixelBufferPool.h"

namespace rrc {

PixelBufferPool::PixelBufferPool(int widthPixels, int heightPixels, std::size_t capacity)
    : width_(widthPixels), height_(heightPixels), capacity_(capacity) {}

std::shared_ptr<PixelBuffer> PixelBufferPool::acquire() {
    std::unique_ptr<PixelBuffer> picture;
    {
        // Only the returned list needs the lock; created_ is touched by acquire alone.
        const std::lock_guard lock(returned_->mutex);
        if (!returned_->pictures.empty()) {
            picture = std::move(returned_->pictures.back());
            returned_->pictures.pop_back();
        }
    }
    if (!picture) {
        // created_ never decreases, so once capacity buffers exist no new one is made.
        if (created_ >= capacity_) {
            return nullptr;
        }
        picture = std::make_unique<PixelBuffer>(width_, height_);
        ++created_;
    }
    return lend(std::move(picture));
}

std::shared_ptr<PixelBuffer> PixelBufferPool::lend(std::unique_ptr<PixelBuffer> picture) {
    // A weak reference: once the pool is gone, lock() fails and the buffer is freed when owned
    // goes out of scope.
    std::weak_ptr<ReturnedPictures> pool = returned_;
    return std::shared_ptr<PixelBuffer>(picture.release(), [pool](PixelBuffer* released) {
        std::unique_ptr<PixelBuffer> owned(released);
        if (const auto returned = pool.lock()) {
            const std::lock_guard lock(returned->mutex);
            returned->pictures.push_back(std::move(owned));
        }
    });
}

}  // namespace rrc
