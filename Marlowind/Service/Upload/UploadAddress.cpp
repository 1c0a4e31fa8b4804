/*
 * Matches a recording description's files against the create-recording answer by exact file name,
 * and keeps an address only when its URL text parses.
 */
#include "Marlowind/Service/Upload/UploadAddress.h"

#include <algorithm>

namespace mw {

std::optional<UploadAddress> uploadAddressFor(const std::string& filename,
                                              const std::vector<UploadFilesInfoDataDto>& uploads) {
    // Only the first entry with the name is used, so a later duplicate is never looked at, even
    // when the first one's URL does not parse.
    const auto entry = std::find_if(uploads.begin(), uploads.end(), [&](const auto& upload) {
        return upload.filename == filename;
    });
    if (entry == uploads.end()) {
        return std::nullopt;
    }
    auto url = Url::parse(entry->uploadUrl);
    if (!url) {
        return std::nullopt;
    }
    return UploadAddress{std::move(*url), entry->uploadUrl};
}

std::vector<std::string> filesWithoutUploadAddress(
    const UploadInfoDto& info, const std::vector<UploadFilesInfoDataDto>& uploads) {
    std::vector<std::string> missing;
    for (const auto& file : info.files) {
        if (!uploadAddressFor(file.filename, uploads)) {
            missing.push_back(file.filename);
        }
    }
    return missing;
}

}  // namespace mw
