#pragma once

#include <string>

namespace mw {

// An update the feed offers.
//
// THREADING CONTRACT: plain value.
struct SoftwareUpdateModel {
    std::string version;
    friend bool operator==(const SoftwareUpdateModel&, const SoftwareUpdateModel&) = default;
};

}  // namespace mw
