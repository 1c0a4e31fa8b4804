#pragma once

#include <optional>
#include <string>

namespace mw {

// The questions the updater asks the application besides what to show.
//
// THREADING CONTRACT: the updater calls every method on the main thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // The address of the feed to read; absent: the updater's default.
    virtual std::optional<std::string> feedUrlString() = 0;
    // The user cancelled a running download.
    virtual void userDidCancelDownload() = 0;
};

}  // namespace mw
