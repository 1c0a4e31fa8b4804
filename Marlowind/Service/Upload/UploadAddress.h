#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Marlowind/Service/UploadFilesInfoDataDto.h"
#include "Marlowind/Service/UploadInfoDto.h"
#include "Marlowind/Service/Url.h"

namespace mw {

// Where the service wants one file: its entry in the create-recording answer, when that
// entry holds a valid address.
//
// THREADING CONTRACT: plain value; the functions are pure.
struct UploadAddress {
    Url url;
    std::string text;  // as the service wrote it
};

std::optional<UploadAddress> uploadAddressFor(const std::string& filename,
                                              const std::vector<UploadFilesInfoDataDto>& uploads);

// The described files the answer gives no usable address for, in description order: the
// upload reports each of them as failed at once, before its final report.
std::vector<std::string> filesWithoutUploadAddress(
    const UploadInfoDto& info, const std::vector<UploadFilesInfoDataDto>& uploads);

}  // namespace mw
