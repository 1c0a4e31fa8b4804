#pragma once

#include <filesystem>

#include "Marlowind/Service/UploadInfoDto.h"

namespace mw {

// A finished recording on its way to the upload: the output folder and its description.
//
// THREADING CONTRACT: owned and changed on the main thread.
struct RecordedDto {
    std::filesystem::path url;
    UploadInfoDto uploadItem;
};

}  // namespace mw
