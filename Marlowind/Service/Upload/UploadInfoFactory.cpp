/*
 * Builds the create-recording description from manifest entries and supplies the version strings
 * it carries. makeUploadInfo copies the OS and app versions into the description and passes one
 * recorder record to makeFileInfo for each entry. makeFileInfo chooses metadata fields by the
 * entry's type and fills missing numbers with defaults. The version helpers fall back to "0.0.0".
 */
#include "Marlowind/Service/Upload/UploadInfoFactory.h"

#include <sys/utsname.h>

#include <cctype>

#include "Foundation/Bundle/Bundle.h"

namespace mw {

UploadInfoDto UploadInfoFactory::makeUploadInfo(const std::vector<ManifestEntry>& manifest,
                                                RecordingType recordingType,
                                                const std::string& recorderOs,
                                                const std::string& osVersion,
                                                const std::string& appVersion) {
    UploadInfoDto info;
    info.osVersion = osVersion;
    info.appVersion = appVersion;
    // Built once and copied into the metadata of every video entry.
    const UploadFileInfoMetadataRecorderDto recorder{recorderOs, osVersion, appVersion};
    info.files.reserve(manifest.size());
    for (const ManifestEntry& entry : manifest) {
        info.files.push_back(makeFileInfo(entry, recorder, recordingType));
    }
    return info;
}

UploadFileInfoDto UploadInfoFactory::makeFileInfo(const ManifestEntry& entry,
                                                  const UploadFileInfoMetadataRecorderDto& recorder,
                                                  RecordingType recordingType) {
    // A missing filesize becomes 0, and metadata stays unset unless a type below fills it.
    UploadFileInfoDto file{entry.filename, entry.filesize.value_or(0), entry.type, std::nullopt};
    UploadFileInfoMetadataDto metadata;
    // Type words are compared exactly, and any word not listed falls through to a file without
    // metadata.
    if (entry.type == "video") {
        metadata.recorder = recorder;
        metadata.recordingType = recordingType;
        metadata.width = entry.width.value_or(0);
        metadata.height = entry.height.value_or(0);
        metadata.captureWidth = entry.captureWidth.value_or(0);
        metadata.captureHeight = entry.captureHeight.value_or(0);
        // Only here does a missing number default to something other than 0: a missing scale
        // factor counts as 1.
        metadata.scaleFactor = entry.scaleFactor.value_or(1);
        metadata.duration = entry.duration.value_or(0);
    } else if (entry.type == "audio") {
        metadata.duration = entry.duration.value_or(0);
    } else if (entry.type == "screenshot") {
        metadata.width = entry.width.value_or(0);
        metadata.height = entry.height.value_or(0);
        metadata.time = entry.time;
    } else if (entry.type == "preview") {
        metadata.width = entry.width.value_or(0);
        metadata.height = entry.height.value_or(0);
    } else if (entry.type == "cursor") {
        // The id, the hotspots and, for screenshots, the time stay optional and pass through unset
        // when the manifest lacks them.
        metadata.id = entry.id;
        metadata.hotspotX = entry.hotspotX;
        metadata.hotspotY = entry.hotspotY;
        metadata.width = entry.width.value_or(0);
        metadata.height = entry.height.value_or(0);
    } else {
        return file;  // "mouse_path", "input_events": no metadata
    }
    file.metadata = metadata;
    return file;
}

std::string UploadInfoFactory::osVersionFromRelease(const std::string& release) {
    // Parts that are not found stay "0". Parsing stops at the first part without digits or the
    // first part not followed by a dot. For example, "6.1.0-18-amd64" reads 6, 1 and 0, then stops
    // at '-', giving "6.1.0". "6." gives "6.0.0".
    std::string numbers[3] = {"0", "0", "0"};
    std::size_t position = 0;
    for (auto& number : numbers) {
        std::string digits;
        while (position < release.size() &&
               std::isdigit(static_cast<unsigned char>(release[position]))) {
            digits += release[position++];
        }
        if (digits.empty()) {
            break;
        }
        // Keeping at most nine digits keeps stoull from overflowing, and the round trip drops
        // leading zeros, so "05" becomes "5".
        number = std::to_string(std::stoull(digits.substr(0, 9)));
        if (position >= release.size() || release[position] != '.') {
            break;
        }
        ++position;
    }
    return numbers[0] + "." + numbers[1] + "." + numbers[2];
}

std::string UploadInfoFactory::currentOsVersion() {
    struct utsname name {};
    // A failing uname gives the same "0.0.0" as a release with no leading digits.
    if (::uname(&name) != 0) {
        return "0.0.0";
    }
    return osVersionFromRelease(name.release);
}

std::string UploadInfoFactory::currentAppVersion() {
    const std::string_view version = fnd::Bundle::main().version;
    return version.empty() ? "0.0.0" : std::string(version);
}

}  // namespace mw
