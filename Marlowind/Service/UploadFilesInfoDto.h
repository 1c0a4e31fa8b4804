#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Marlowind/Service/UploadFilesInfoDataDto.h"

namespace mw {

// The answer of create-recording: the recording's identifier on the service, an upload address
// per file and, optionally, the address of its editor page. `files` is kept but not used.
//
// THREADING CONTRACT: plain value; no shared state.
struct UploadFilesInfoDto {
    std::map<std::string, std::string> files;
    std::vector<UploadFilesInfoDataDto> uploads;
    std::string uid;
    std::optional<std::string> openEditorUrl;

    bool operator==(const UploadFilesInfoDto&) const = default;
};

// Throws nlohmann::json::exception when a required key is missing or mistyped.
void from_json(const nlohmann::json& json, UploadFilesInfoDto& info);

}  // namespace mw
