/*
 * Sets up the X extensions a capture needs and wraps a DAMAGE object paired with an XFixes region.
 * The constructor creates both objects on the server. takeDamage moves the accumulated damage into
 * the region and reads its rectangles back. The destructor destroys both objects and flushes so
 * that the destroy requests are sent.
 */
#include "RadidudaRozCaptureLib/Platform/x11/DamageTracker.h"

#include <xcb/composite.h>
#include <xcb/shm.h>

namespace rrc {

// The presence checks run in the order listed, so the error names the first missing extension;
// version queries follow only after all four are present.
void negotiateCaptureExtensions(XcbConnection& connection) {
    connection.requireExtension(&xcb_shm_id, "MIT-SHM");
    connection.requireExtension(&xcb_xfixes_id, "XFIXES");
    connection.requireExtension(&xcb_damage_id, "DAMAGE");
    connection.requireExtension(&xcb_composite_id, "Composite");
    xcb_connection_t* c = connection.get();
    // Every extension answers only after its version was agreed on.
    const auto xfixes = xcb_xfixes_query_version(c, 4, 0);
    const auto damage = xcb_damage_query_version(c, 1, 1);
    const auto composite = xcb_composite_query_version(c, 0, 4);
    // All three queries are sent before the first wait, so they cost one round trip; the reply
    // contents are not used and are freed at once.
    free(xcb_xfixes_query_version_reply(c, xfixes, nullptr));
    free(xcb_damage_query_version_reply(c, damage, nullptr));
    free(xcb_composite_query_version_reply(c, composite, nullptr));
    // Checked last because the canvas code copies 4 bytes per pixel.
    if (connection.bitsPerPixelOfRootDepth() != 32) {
        throw X11Error("X display \"" + connection.displayName() +
                       "\" does not use 32-bit pixels; only 24- and 32-bit colour is supported");
    }
}

DamageTracker::DamageTracker(XcbConnection& connection, xcb_drawable_t drawable)
    : connection_(connection) {
    xcb_connection_t* c = connection_.get();
    damage_ = xcb_generate_id(c);
    // At the non-empty level the server reports only when damage goes from empty to non-empty; the
    // subtract in takeDamage empties it again.
    xcb_damage_create(c, damage_, drawable, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    region_ = xcb_generate_id(c);
    // Starts as an empty region with zero rectangles; each takeDamage overwrites it.
    xcb_xfixes_create_region(c, region_, 0, nullptr);
}

DamageTracker::~DamageTracker() {
    xcb_connection_t* c = connection_.get();
    xcb_damage_destroy(c, damage_);
    xcb_xfixes_destroy_region(c, region_);
    connection_.flush();
}

std::vector<PixelRect> DamageTracker::takeDamage() {
    xcb_connection_t* c = connection_.get();
    // With repair NONE, all damage moves into region_ and the damage object becomes empty, so the
    // next call sees only newer damage.
    xcb_damage_subtract(c, damage_, XCB_XFIXES_REGION_NONE, region_);
    const XcbReply<xcb_xfixes_fetch_region_reply_t> reply(
        xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, region_), nullptr));
    std::vector<PixelRect> rects;
    // A failed fetch yields no rectangles, the same as no change.
    if (!reply) {
        return rects;
    }
    const xcb_rectangle_t* rectangles = xcb_xfixes_fetch_region_rectangles(reply.get());
    const int count = xcb_xfixes_fetch_region_rectangles_length(reply.get());
    for (int i = 0; i < count; ++i) {
        rects.push_back(
            PixelRect{rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height});
    }
    return rects;
}

}  // namespace rrc
