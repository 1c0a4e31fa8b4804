/*
 * Chooses the editor page of an uploaded recording: the service's openEditorUrl when it parses
 * with an http or https scheme, and otherwise the base address followed by
 * "/go/open-recording/ws-1/rec-1" for workspace ws-1 and recording rec-1.
 */
#include "Marlowind/Service/Upload/EditorAddress.h"

#include "Marlowind/Service/Url.h"

namespace mw {

std::string editorAddress(const UploadFilesInfoDto& recording, const std::string& workspaceUid,
                          const std::string& webAppBaseAddress) {
    if (recording.openEditorUrl) {
        if (const auto url = Url::parse(*recording.openEditorUrl);
            url && (url->scheme() == "https" || url->scheme() == "http")) {
            return *recording.openEditorUrl;
        }
    }
    return webAppBaseAddress + "/go/open-recording/" + workspaceUid + "/" + recording.uid;
}

}  // namespace mw
