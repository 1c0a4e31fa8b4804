#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mw {

// Starts a freshly installed version and says whether it took over: it must still run after
// the start-up grace period and answer as the running instance.
//
// THREADING CONTRACT: launch() on the main thread; `done` runs on the main loop.
class ApplicationLauncher {
public:
    virtual ~ApplicationLauncher() = default;
    // `done` gets absent when the new version took over, else why it did not.
    virtual void launch(const std::filesystem::path& executable,
                        std::function<void(const std::optional<std::string>&)> done) = 0;
};

}  // namespace mw
