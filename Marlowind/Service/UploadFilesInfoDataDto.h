#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace mw {

// Where one file goes: the absolute address to PUT its chunks to.
//
// THREADING CONTRACT: plain value; no shared state.
struct UploadFilesInfoDataDto {
    std::string filename;
    std::string uploadUrl;

    bool operator==(const UploadFilesInfoDataDto&) const = default;
};

// Throws nlohmann::json::exception when a key is missing or mistyped.
void from_json(const nlohmann::json& json, UploadFilesInfoDataDto& data);

}  // namespace mw
