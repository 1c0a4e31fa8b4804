#pragma once

#include <string>

#include "Marlowind/Service/UploadFilesInfoDto.h"

namespace mw {

// The web editor's page of an uploaded recording: the address the service answered with when
// it is a web address (http or https; anything else would be handed to whatever program the
// desktop opens for that scheme), otherwise the web app's page built from the workspace and
// recording identifiers.
//
// THREADING CONTRACT: pure function.
std::string editorAddress(const UploadFilesInfoDto& recording, const std::string& workspaceUid,
                          const std::string& webAppBaseAddress);

}  // namespace mw
