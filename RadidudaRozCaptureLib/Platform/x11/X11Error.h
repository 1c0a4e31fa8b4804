#pragma once

#include <stdexcept>
#include <string>

namespace rrc {

// A failure of the X11 backend: no display to connect to, an extension the capture needs is
// missing, a window that no longer exists. what() is one line meant for the user.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
class X11Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace rrc
