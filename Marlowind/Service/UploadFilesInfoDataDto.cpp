/*
 * Reads one upload target; both keys are required and must hold strings.
 */
#include "Marlowind/Service/UploadFilesInfoDataDto.h"

namespace mw {

void from_json(const nlohmann::json& json, UploadFilesInfoDataDto& data) {
    json.at("filename").get_to(data.filename);
    json.at("uploadUrl").get_to(data.uploadUrl);
}

}  // namespace mw
