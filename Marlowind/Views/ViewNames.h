#pragma once

#include <string_view>

namespace mw::ViewNames {

// The names of the window contents: a window's hosting view carries one of them with its view
// model, and the desktop backend draws the view registered under that name.
//
// THREADING CONTRACT: constants; usable from any thread.
inline constexpr std::string_view recordSelection = "RecordSelectionView";
inline constexpr std::string_view grantAccess = "GrantAccessView";
inline constexpr std::string_view frameInfoOverlay = "RecordFrameInfoViewOverlay";
inline constexpr std::string_view areaOverlay = "RecordAreaOverlayView";
inline constexpr std::string_view areaFrame = "RecordAreaFrameView";
inline constexpr std::string_view areaInfo = "RecordAreaFrameInfoView";
inline constexpr std::string_view countdown = "CountdownView";
inline constexpr std::string_view recording = "RecordingView";
inline constexpr std::string_view authorization = "AuthorizationView";
inline constexpr std::string_view upload = "UploadView";
inline constexpr std::string_view deviceMirror = "DeviceMirrorView";
inline constexpr std::string_view deviceScreenMirror = "DeviceScreenMirrorView";
inline constexpr std::string_view screenOverlay = "ScreenOverlayView";

}  // namespace mw::ViewNames
