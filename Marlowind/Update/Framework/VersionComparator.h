#pragma once

#include <string_view>

namespace mw {

// Orders version strings as releases are numbered: dot-separated parts compare as numbers
// where both are numbers ("1.10" after "1.9", "1.2" equal to "1.2.0"), a pre-release suffix
// after "-" comes before the release it leads to ("1.4.4-beta.2" before "1.4.4", "beta.2"
// before "beta.10", "alpha" before "beta"), and build metadata after "+" is ignored. Any text
// is accepted; the order is total.
//
// THREADING CONTRACT: stateless; safe from any thread.
class VersionComparator {
public:
    // Negative when `a` is older than `b`, zero when they are the same release, positive when
    // `a` is newer.
    static int compare(std::string_view a, std::string_view b);
};

}  // namespace mw
