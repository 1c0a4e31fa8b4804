#pragma once

#include <string>
#include <vector>

#include "Marlowind/Service/Upload/ManifestEntry.h"
#include "Marlowind/Service/UploadFileInfoMetadataDto.h"
#include "Marlowind/Service/UploadInfoDto.h"

namespace mw {

// Turns a recording's manifest into the description create-recording sends: one file record
// per entry, in manifest order, with the metadata its type carries, the recorder record in the
// video's metadata, and `type` and `title` left empty for the upload form to fill in.
//
// THREADING CONTRACT: stateless; callable from any thread.
class UploadInfoFactory {
public:
    using RecordingType = UploadFileInfoMetadataDto::RecordingType;

    // The word of this recorder's operating system, as the capture library reports it.
    static constexpr const char* kLinuxRecorderOs = "LNX";

    static UploadInfoDto makeUploadInfo(const std::vector<ManifestEntry>& manifest,
                                        RecordingType recordingType, const std::string& recorderOs,
                                        const std::string& osVersion,
                                        const std::string& appVersion);
    static UploadFileInfoDto makeFileInfo(const ManifestEntry& entry,
                                          const UploadFileInfoMetadataRecorderDto& recorder,
                                          RecordingType recordingType);

    // The running kernel's version as "major.minor.patch" (missing parts are 0).
    static std::string currentOsVersion();
    // Parses the leading numbers of a release string such as "6.1.0-18-amd64".
    static std::string osVersionFromRelease(const std::string& release);
    // The application's version; "0.0.0" when it has none.
    static std::string currentAppVersion();
};

}  // namespace mw
