#pragma once

#include <string_view>

namespace fnd {

// The running application's identity, fixed at build time in the top-level CMakeLists.
// Stands in for the platform's main bundle: the settings suite, the keychain service and the
// log identifier are all derived from `identifier`.
//
// THREADING CONTRACT: immutable; safe from any thread.
struct Bundle {
    std::string_view identifier;
    std::string_view version;
    std::string_view displayName;

    static const Bundle& main();
};

}  // namespace fnd
