#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rrc {

// One captured picture: 8-bit BGRA pixels (byte order B, G, R, A in memory; the alpha byte may
// be padding, as in X11's 32-bit visuals), `bytesPerRow` bytes from one row to the next, the
// top row first. Frames travel as std::shared_ptr<const PixelBuffer> from the screen stream to
// the writers, so a frame is never copied on its way.
//
// THREADING CONTRACT: filled by one thread, then immutable; a const buffer may be read from any
// thread.
class PixelBuffer {
public:
    PixelBuffer(int width, int height)
        : width_(width),
          height_(height),
          bytesPerRow_(width * 4),
          bytes_(static_cast<std::size_t>(bytesPerRow_) * static_cast<std::size_t>(height)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return bytesPerRow_; }

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint8_t* row(int y) { return bytes_.data() + static_cast<std::size_t>(y) * bytesPerRow_; }
    const std::uint8_t* row(int y) const {
        return bytes_.data() + static_cast<std::size_t>(y) * bytesPerRow_;
    }
    std::size_t sizeBytes() const { return bytes_.size(); }

private:
    int width_;
    int height_;
    int bytesPerRow_;
    std::vector<std::uint8_t> bytes_;
};

using PixelBufferRef = std::shared_ptr<const PixelBuffer>;

}  // namespace rrc
