#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rrc {

// The layout of a recording's output folder: every file lies flat in it, and a path is always
// the folder + "/" + the file name. The library never creates, empties or deletes the folder;
// the client does.
//
// THREADING CONTRACT: stateless; callable from any thread.
namespace OutputFolder {

inline constexpr std::string_view kVideoFileName = "capture.mp4";
inline constexpr std::string_view kAudioFileName = "audio.m4a";
inline constexpr std::string_view kMousePathFileName = "mouse_path.json";
inline constexpr std::string_view kInputEventsFileName = "input_events.json";

// Manifest types.
inline constexpr std::string_view kVideoType = "video";
inline constexpr std::string_view kAudioType = "audio";
inline constexpr std::string_view kMousePathType = "mouse_path";
inline constexpr std::string_view kInputEventsType = "input_events";
inline constexpr std::string_view kScreenshotType = "screenshot";
inline constexpr std::string_view kPreviewType = "preview";
inline constexpr std::string_view kCursorType = "cursor";

// "cursor_100.png"
std::string cursorFileName(int cursorId);
// "screenshot_1532.png"
std::string screenshotFileName(std::int64_t timeMs);
// "preview_500.png" for 0.5 s: the seconds times 1000, truncated.
std::string previewFileName(double timestampSeconds);
// outputDirectory + "/" + fileName.
std::string pathOf(std::string_view outputDirectory, std::string_view fileName);

}  // namespace OutputFolder

}  // namespace rrc
