/*
 * Holds the fixed table of standard cursors, each with the id it keeps in the mouse path file and
 * the theme names that may supply its image, and loads from a cursor source the image of every
 * entry the source can provide, in table order.
 */
#include "RadidudaRozCaptureLib/Screenshots/StandardCursors.h"

namespace rrc {

const std::vector<StandardCursorEntry>& standardCursorTable() {
    // Built once on first use as a function-local static and then returned by reference for the
    // rest of the program; the ids are not contiguous, so a consumer must key on entry.id rather
    // than on the position in the vector.
    static const std::vector<StandardCursorEntry> table{
        {0, "arrow", {"default", "left_ptr", "arrow"}},
        {1, "I-beam", {"text", "xterm", "ibeam"}},
        {2, "crosshair", {"crosshair", "cross"}},
        {3, "pointing hand", {"pointer", "hand2", "hand1"}},
        {4, "closed hand", {"grabbing", "closedhand", "fleur"}},
        {5, "open hand", {"grab", "openhand"}},
        {6, "I-beam for vertical layout", {"vertical-text"}},
        {7, "operation not allowed", {"not-allowed", "crossed_circle", "forbidden"}},
        {8, "contextual menu", {"context-menu"}},
        {9, "resize left-right", {"ew-resize", "col-resize", "sb_h_double_arrow"}},
        {10, "resize up-down", {"ns-resize", "row-resize", "sb_v_double_arrow"}},
        {14, "drag link", {"alias", "link", "dnd-link"}},
        {15, "drag copy", {"copy", "dnd-copy"}},
        {17, "resize up", {"n-resize", "top_side"}},
        {18, "resize right", {"e-resize", "right_side"}},
        {19, "resize down", {"s-resize", "bottom_side"}},
        {20, "resize left", {"w-resize", "left_side"}},
        {31, "disappearing item", {"pirate", "X_cursor"}},
    };
    return table;
}

std::vector<Cursor> loadStandardCursors(StandardCursorSourceProtocol& source) {
    std::vector<Cursor> cursors;
    for (const StandardCursorEntry& entry : standardCursorTable()) {
        // The source gets the whole list of theme names for one entry; an entry it returns nothing
        // for is skipped, so the result can be shorter than the table, but its order always
        // follows the table.
        if (auto image = source.loadCursor(entry.themeNames)) {
            cursors.push_back(Cursor{entry.id, std::move(*image)});
        }
    }
    return cursors;
}

}  // namespace rrc
