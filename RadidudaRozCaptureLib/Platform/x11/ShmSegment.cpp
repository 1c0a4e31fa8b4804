/*
 * Owns one System V shared-memory segment mapped into this process and attached to the X server
 * through MIT-SHM, so grab has the server write an image straight into memory this process reads.
 * The constructor either finishes all three steps or undoes what it did and throws.
 */
#include "RadidudaRozCaptureLib/Platform/x11/ShmSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

namespace rrc {

ShmSegment::ShmSegment(XcbConnection& connection, std::size_t sizeBytes)
    : connection_(connection), sizeBytes_(sizeBytes) {
    // Uses a private key with owner-only permissions.
    shmId_ = shmget(IPC_PRIVATE, sizeBytes_, IPC_CREAT | 0600);
    if (shmId_ < 0) {
        throw X11Error(std::string("cannot create a shared-memory segment: ") +
                       std::strerror(errno));
    }
    address_ = shmat(shmId_, nullptr, 0);
    // shmat signals failure with (void*)-1, not nullptr; the segment is marked for removal before
    // throwing so it is freed.
    if (address_ == reinterpret_cast<void*>(-1)) {
        address_ = nullptr;
        shmctl(shmId_, IPC_RMID, nullptr);
        throw X11Error(std::string("cannot map a shared-memory segment: ") + std::strerror(errno));
    }
    segment_ = xcb_generate_id(connection_.get());
    // A checked request waited on with xcb_request_check makes an attach error surface here rather
    // than later.
    const XcbReply<xcb_generic_error_t> error(xcb_request_check(
        connection_.get(), xcb_shm_attach_checked(connection_.get(), segment_,
                                                  static_cast<std::uint32_t>(shmId_), 0)));
    // Attached (or refused) by now: the segment disappears once both sides detach.
    shmctl(shmId_, IPC_RMID, nullptr);
    if (error) {
        // Detaching the local mapping lets the already-removed segment be freed.
        shmdt(address_);
        throw X11Error("the X server cannot attach shared memory (is it on another machine?)");
    }
}

ShmSegment::~ShmSegment() {
    // The server detaches first and the request is flushed; then the local mapping goes.
    xcb_shm_detach(connection_.get(), segment_);
    connection_.flush();
    shmdt(address_);
}

bool ShmSegment::grab(xcb_drawable_t drawable, const PixelRect& rect) {
    // Rectangles that do not fit are refused: 800x600 needs 1,920,000 bytes.
    if (rect.isEmpty() || rect.area() * 4 > static_cast<long long>(sizeBytes_)) {
        return false;
    }
    xcb_connection_t* c = connection_.get();
    const auto cookie = xcb_shm_get_image(
        c, drawable, static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y),
        static_cast<std::uint16_t>(rect.width), static_cast<std::uint16_t>(rect.height), ~0U,
        XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0);
    xcb_generic_error_t* error = nullptr;
    const XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, &error));
    const XcbReply<xcb_generic_error_t> ownedError(error);
    // Success needs both a reply and no error.
    return reply != nullptr && error == nullptr;
}

}  // namespace rrc
