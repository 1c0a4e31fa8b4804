/*
 * Keeps cursor shapes in insertion order, finds them by shape with a linear scan, and numbers new
 * shapes from 100 on.
 */
#include "RadidudaRozCaptureLib/Screenshots/CursorCache.h"

#include <algorithm>

namespace rrc {

const Cursor* CursorCache::find(const CursorImage& image) const {
    for (const Cursor& cursor : cursors_) {
        if (cursor.image.isSameShape(image)) {
            return &cursor;
        }
    }
    return nullptr;
}

const Cursor& CursorCache::addCursor(const CursorImage& image) {
    // With standard cursors 0 to 31, the first custom shape gets max(32, 100) = 100 and the next
    // gets max(101, 100) = 101.
    const int id = cursors_.empty()
                       ? customCursorIdStart
                       : std::max(cursors_.back().id + 1, static_cast<int>(customCursorIdStart));
    cursors_.push_back(Cursor{id, image});
    return cursors_.back();
}

}  // namespace rrc
