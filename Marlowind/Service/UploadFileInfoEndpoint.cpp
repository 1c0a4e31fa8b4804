#include "Marlowind/Service/UploadFileInfoEndpoint.h"

#include <utility>

namespace mw {

UploadFileInfoEndpoint::UploadFileInfoEndpoint(Case which, UploadInfoDto info, std::string uuid)
    : case_(which), info_(std::move(info)), uuid_(std::move(uuid)) {}

UploadFileInfoEndpoint UploadFileInfoEndpoint::createRecording(UploadInfoDto info,
                                                               std::string uuid) {
    return UploadFileInfoEndpoint(Case::createRecording, std::move(info), std::move(uuid));
}

UploadFileInfoEndpoint UploadFileInfoEndpoint::workspace() {
    return UploadFileInfoEndpoint(Case::workspace, {}, {});
}

std::string UploadFileInfoEndpoint::path() const {
    switch (case_) {
        case Case::createRecording:
            return "/api/workspace/" + uuid_ + "/recorder/create-recording";
        case Case::workspace:
            return "/api/workspace/recorder";
    }
    return {};
}

HttpMethod UploadFileInfoEndpoint::method() const {
    return case_ == Case::createRecording ? HttpMethod::post : HttpMethod::get;
}

std::optional<nlohmann::ordered_json> UploadFileInfoEndpoint::parameters() const {
    if (case_ != Case::createRecording) {
        return std::nullopt;
    }
    nlohmann::ordered_json body = info_;
    if (!body.is_object()) {
        return std::nullopt;
    }
    return body;
}

}  // namespace mw
