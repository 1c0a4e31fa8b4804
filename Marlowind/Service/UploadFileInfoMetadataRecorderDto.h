#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace mw {

// Who made a recording: the recorder's operating-system word and the versions, sent once in
// the video file's metadata.
//
// THREADING CONTRACT: plain value; no shared state.
struct UploadFileInfoMetadataRecorderDto {
    std::string os;
    std::string osVersion;
    std::string appVersion;

    bool operator==(const UploadFileInfoMetadataRecorderDto&) const = default;
};

void to_json(nlohmann::ordered_json& json, const UploadFileInfoMetadataRecorderDto& recorder);

}  // namespace mw
