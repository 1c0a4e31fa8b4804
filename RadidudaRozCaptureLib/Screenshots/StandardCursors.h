#pragma once

#include "RadidudaRozCaptureLib/Input/CurrentCursorProtocol.h"
#include "RadidudaRozCaptureLib/Screenshots/Cursor.h"

#include <string>
#include <vector>

namespace rrc {

// The standard cursors and their fixed ids in the mouse path file, with the cursor theme
// names that stand for each (freedesktop names first, then the X core names).
//
// THREADING CONTRACT: immutable table; the loader is called from one thread at a time.
struct StandardCursorEntry {
    int id;
    const char* cursor;  // what it stands for: "arrow", "I-beam", ...
    std::vector<std::string> themeNames;
};

const std::vector<StandardCursorEntry>& standardCursorTable();

// Loads every standard cursor the source has; those it lacks are left out.
std::vector<Cursor> loadStandardCursors(StandardCursorSourceProtocol& source);

}  // namespace rrc
