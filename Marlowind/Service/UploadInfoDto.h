#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Marlowind/Service/UploadFileInfoDto.h"

namespace mw {

// The description of a finished recording, the body of create-recording. `type` and `title`
// stay "" until the upload fills them in just before sending. Every key is always written, in
// declaration order.
//
// THREADING CONTRACT: plain value; owned and changed on the main thread.
struct UploadInfoDto {
    std::string type;
    std::string title;
    std::string osVersion;
    std::string appVersion;
    std::vector<UploadFileInfoDto> files;

    bool operator==(const UploadInfoDto&) const = default;
};

void to_json(nlohmann::ordered_json& json, const UploadInfoDto& info);

}  // namespace mw
