/*
 * Reads the create-recording answer; files, uploads and uid are required, while openEditorUrl may
 * be missing or null.
 */
#include "Marlowind/Service/UploadFilesInfoDto.h"

namespace mw {

void from_json(const nlohmann::json& json, UploadFilesInfoDto& info) {
    json.at("files").get_to(info.files);
    json.at("uploads").get_to(info.uploads);
    json.at("uid").get_to(info.uid);
    const auto editor = json.find("openEditorUrl");
    // A missing or null key resets the optional, so an object read into twice keeps no stale
    // editor address.
    if (editor != json.end() && !editor->is_null()) {
        info.openEditorUrl = editor->get<std::string>();
    } else {
        info.openEditorUrl.reset();
    }
}

}  // namespace mw
