#pragma once

#include "Marlowind/App/Settings/UserDefaults.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace mw {

// Where the application's settings live: the suite named after the bundle identifier with
// "-defaults" appended (so a build with another identifier keeps its own settings), kept as
// "<suite>.json" in the "marlowind" folder of the XDG config directory ($XDG_CONFIG_HOME, by
// default ~/.config).
//
// THREADING CONTRACT: every function may be called from any thread; shared() creates the store
// once, on first use, and it lives for the process.
class UserDefaultsSuite {
public:
    static std::string suiteName(std::string_view bundleIdentifier);
    // The folder of the suite files, from the environment as it is now.
    static std::filesystem::path directory();
    // The process's store for the main bundle's suite.
    static std::shared_ptr<UserDefaults> shared();
    // A store for `suite` in `directory`, for tools and tests.
    static std::shared_ptr<UserDefaults> open(const std::filesystem::path& directory,
                                              const std::string& suite);
};

}  // namespace mw
