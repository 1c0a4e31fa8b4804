/*
 * Writes the description as a JSON object; files becomes an array built by each file's own
 * to_json.
 */
#include "Marlowind/Service/UploadInfoDto.h"

namespace mw {

void to_json(nlohmann::ordered_json& json, const UploadInfoDto& info) {
    json = nlohmann::ordered_json::object();
    json["type"] = info.type;
    json["title"] = info.title;
    json["osVersion"] = info.osVersion;
    json["appVersion"] = info.appVersion;
    json["files"] = info.files;
}

}  // namespace mw
