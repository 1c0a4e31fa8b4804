#pragma once

#include <string_view>

namespace mws {

// The demo user's picture (PNG) and the path it is served at; the user record names it so that
// clients have a picture to show beside the signed-in user.
//
// THREADING CONTRACT: constant data; any thread.
inline constexpr std::string_view kDemoPicturePath = "/pictures/demo-user.png";
std::string_view demoPicturePng();

}  // namespace mws
