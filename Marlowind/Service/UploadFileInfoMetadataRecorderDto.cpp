/*
 * Writes the recorder as a JSON object whose three keys are always present, even when a string is
 * empty.
 */
#include "Marlowind/Service/UploadFileInfoMetadataRecorderDto.h"

namespace mw {

void to_json(nlohmann::ordered_json& json, const UploadFileInfoMetadataRecorderDto& recorder) {
    json = nlohmann::ordered_json::object();
    json["os"] = recorder.os;
    json["osVersion"] = recorder.osVersion;
    json["appVersion"] = recorder.appVersion;
}

}  // namespace mw
