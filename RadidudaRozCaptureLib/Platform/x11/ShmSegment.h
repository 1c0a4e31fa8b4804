#pragma once

#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>

namespace rrc {

// A System V shared-memory segment attached both here and in the X server, so that a grab
// (MIT-SHM GetImage) lands in our memory without crossing the socket. The segment is marked
// for removal as soon as the server has attached it, so it cannot outlive this process.
//
// Grabs are ZPixmap images of 32 bits per pixel (BGRA in memory, the alpha byte undefined for
// depth-24 drawables) with rows packed: `width * 4` bytes apart.
//
// THREADING CONTRACT: one thread at a time (the capture thread that owns the connection).
class ShmSegment {
public:
    // Throws X11Error when the segment cannot be created or the server cannot attach it.
    ShmSegment(XcbConnection& connection, std::size_t sizeBytes);
    ~ShmSegment();
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    // Copies `rect` (in the drawable's coordinates) of `drawable` into the segment. False when
    // the server refuses (the drawable is gone, or the rectangle leaves it).
    bool grab(xcb_drawable_t drawable, const PixelRect& rect);

    std::uint8_t* data() { return static_cast<std::uint8_t*>(address_); }
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(address_); }
    std::size_t sizeBytes() const { return sizeBytes_; }

private:
    XcbConnection& connection_;
    std::size_t sizeBytes_;
    int shmId_ = -1;
    void* address_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
};

}  // namespace rrc
