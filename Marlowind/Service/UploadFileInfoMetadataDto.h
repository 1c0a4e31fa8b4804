#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

#include "Marlowind/Service/UploadFileInfoMetadataRecorderDto.h"

namespace mw {

// What the service needs to know about one file beyond its name and size. Every member is
// optional and left out of the JSON when absent, so a record with nothing set is "{}".
//
// THREADING CONTRACT: plain value; no shared state.
struct UploadFileInfoMetadataDto {
    // The kind of target the recording captured.
    enum class RecordingType { display, window, area, device };

    std::optional<UploadFileInfoMetadataRecorderDto> recorder;
    std::optional<RecordingType> recordingType;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> captureWidth;
    std::optional<int> captureHeight;
    std::optional<int> scaleFactor;
    std::optional<std::int64_t> duration;
    std::optional<std::int64_t> time;
    std::optional<int> id;
    std::optional<int> hotspotX;
    std::optional<int> hotspotY;

    bool operator==(const UploadFileInfoMetadataDto&) const = default;
};

std::string_view wireName(UploadFileInfoMetadataDto::RecordingType type);

void to_json(nlohmann::ordered_json& json, const UploadFileInfoMetadataDto& metadata);

}  // namespace mw
