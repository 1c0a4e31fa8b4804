#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rrc {

// One entry of a recording's manifest: a file in the output folder and what the upload needs
// to know about it. The JSON keys are the field names in declaration order; an absent field is
// left out of the JSON entirely (never written as null).
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct FileInfo {
    std::string filename{};  // inside the output folder, no directory part
    std::optional<std::int64_t> filesize{};
    // "video", "audio", "mouse_path", "input_events", "screenshot", "preview" or "cursor".
    std::string type{};
    std::optional<int> width{};
    std::optional<int> height{};
    std::optional<int> captureWidth{};       // video: points
    std::optional<int> captureHeight{};      // video: points
    std::optional<int> scaleFactor{};        // video
    std::optional<std::int64_t> duration{};  // video and audio: milliseconds, pauses excluded
    std::optional<int> id{};                 // cursor images
    std::optional<int> hotspotX{};
    std::optional<int> hotspotY{};
    std::optional<std::int64_t> time{};  // click screenshots: milliseconds

    friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

// Keys in declaration order, absent fields left out.
nlohmann::ordered_json toJson(const FileInfo& info);
nlohmann::ordered_json toJson(const std::vector<FileInfo>& infos);
// Reads what toJson writes; unknown keys are ignored. Throws nlohmann::json::exception when
// "filename" or "type" is missing or a field has the wrong kind.
FileInfo fileInfoFromJson(const nlohmann::json& json);

// The list as the library's manifest log line prints it:
// [RadidudaRozCaptureLib.FileInfo(filename: "capture.mp4", filesize: Optional(12), ...), ...]
std::string printedFileInfos(const std::vector<FileInfo>& infos);

}  // namespace rrc
