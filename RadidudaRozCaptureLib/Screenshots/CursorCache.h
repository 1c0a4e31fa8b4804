#pragma once

#include "RadidudaRozCaptureLib/Screenshots/Cursor.h"

#include <vector>

namespace rrc {

// Gives every cursor shape seen during one recording a stable id: the standard cursors keep
// their fixed ids (0 to 31), every other shape gets the next custom id from 100 on.
//
// THREADING CONTRACT: used by the tracker on the main loop only.
class CursorCache {
public:
    static constexpr int customCursorIdStart = 100;

    explicit CursorCache(std::vector<Cursor> standardCursors = {})
        : cursors_(std::move(standardCursors)) {}

    // The first entry of the same shape (hot spot, size, pixels).
    const Cursor* find(const CursorImage& image) const;
    // New id = the larger of (last entry's id + 1) and 100.
    const Cursor& addCursor(const CursorImage& image);
    const std::vector<Cursor>& cursors() const { return cursors_; }

private:
    std::vector<Cursor> cursors_;
};

}  // namespace rrc
