#pragma once

#include <QString>

#include <string_view>

namespace mw {

// The English texts of the update window's localisation keys; an unknown key shows as itself,
// so a missing text is seen, not hidden.
//
// THREADING CONTRACT: stateless; any thread.
QString softwareUpdateText(std::string_view key);

}  // namespace mw
