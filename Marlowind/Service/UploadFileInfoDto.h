#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "Marlowind/Service/UploadFileInfoMetadataDto.h"

namespace mw {

// One file of the upload description. Without metadata the "metadata" key is left out.
//
// THREADING CONTRACT: plain value; no shared state.
struct UploadFileInfoDto {
    std::string filename;
    std::int64_t filesize = 0;
    std::string type;
    std::optional<UploadFileInfoMetadataDto> metadata;

    bool operator==(const UploadFileInfoDto&) const = default;
};

void to_json(nlohmann::ordered_json& json, const UploadFileInfoDto& file);

}  // namespace mw
