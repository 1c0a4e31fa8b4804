/*
 * Reads one workspace; name and uid are both required and must hold strings.
 */
#include "Marlowind/Service/UploadWorkspaceInfoDto.h"

namespace mw {

void from_json(const nlohmann::json& json, UploadWorkspaceInfoDto& workspace) {
    json.at("name").get_to(workspace.name);
    json.at("uid").get_to(workspace.uid);
}

}  // namespace mw
