#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace mw {

// One of the user's workspaces.
//
// THREADING CONTRACT: plain value; no shared state.
struct UploadWorkspaceInfoDto {
    std::string name;
    std::string uid;

    bool operator==(const UploadWorkspaceInfoDto&) const = default;
};

// Throws nlohmann::json::exception when a key is missing or mistyped.
void from_json(const nlohmann::json& json, UploadWorkspaceInfoDto& workspace);

}  // namespace mw
