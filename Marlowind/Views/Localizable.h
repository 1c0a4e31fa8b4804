#pragma once

#include <QString>

#include <string_view>

namespace mw {

// The application's string table: localisation key → English text. A key of the form
// "<argument> statusbar.menu.syncing" (the upload entry while uploading) puts its argument into
// the text. An unknown key shows as itself, so a missing text is seen, not hidden.
//
// THREADING CONTRACT: stateless; any thread.
QString localized(std::string_view key);

}  // namespace mw
