#pragma once

#include <string>

#include "Marlowind/Service/Endpoint.h"
#include "Marlowind/Service/UploadInfoDto.h"

namespace mw {

// The upload calls: `workspace` lists the user's workspaces; `createRecording` posts the
// description to one workspace, whose identifier goes into the path unescaped.
//
// THREADING CONTRACT: immutable value; safe from any thread.
class UploadFileInfoEndpoint : public Endpoint {
public:
    enum class Case { createRecording, workspace };

    static UploadFileInfoEndpoint createRecording(UploadInfoDto info, std::string uuid);
    static UploadFileInfoEndpoint workspace();

    Case which() const { return case_; }
    std::string path() const override;
    HttpMethod method() const override;
    // For create-recording the description as a JSON object; nullopt when it cannot be turned
    // into one (the request then goes out without a body).
    std::optional<nlohmann::ordered_json> parameters() const override;

private:
    UploadFileInfoEndpoint(Case which, UploadInfoDto info, std::string uuid);

    Case case_;
    UploadInfoDto info_;
    std::string uuid_;
};

}  // namespace mw
