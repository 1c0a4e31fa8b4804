/*
 * Writes one file's entry as a JSON object of filename, filesize and type, adding metadata only
 * when it is set.
 */
#include "Marlowind/Service/UploadFileInfoDto.h"

namespace mw {

void to_json(nlohmann::ordered_json& json, const UploadFileInfoDto& file) {
    json = nlohmann::ordered_json::object();
    json["filename"] = file.filename;
    json["filesize"] = file.filesize;
    json["type"] = file.type;
    if (file.metadata) {
        json["metadata"] = *file.metadata;
    }
}

}  // namespace mw
