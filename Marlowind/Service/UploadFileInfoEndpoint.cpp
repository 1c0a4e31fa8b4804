/*
 * Builds the two upload requests: a factory fixes the case, and path, method and body are each
 * derived from that case when asked. Only create-recording carries a body, the description
 * converted to ordered JSON and checked to be encodable.
 */
#include "Marlowind/Service/UploadFileInfoEndpoint.h"

#include <utility>

#include "Foundation/Coding/JsonText.h"
#include "Marlowind/Service/OrderedJsonText.h"

namespace mw {

UploadFileInfoEndpoint::UploadFileInfoEndpoint(Case which, UploadInfoDto info, std::string uuid)
    : case_(which), info_(std::move(info)), uuid_(std::move(uuid)) {}

UploadFileInfoEndpoint UploadFileInfoEndpoint::createRecording(UploadInfoDto info,
                                                               std::string uuid) {
    return UploadFileInfoEndpoint(Case::createRecording, std::move(info), std::move(uuid));
}

UploadFileInfoEndpoint UploadFileInfoEndpoint::workspace() {
    // Listing workspaces needs neither a description nor an identifier, so both stay empty.
    return UploadFileInfoEndpoint(Case::workspace, {}, {});
}

std::string UploadFileInfoEndpoint::path() const {
    switch (case_) {
        case Case::createRecording:
            // The identifier is concatenated as it is: a uuid of "abc" gives
            // "/api/workspace/abc/recorder/create-recording".
            return "/api/workspace/" + uuid_ + "/recorder/create-recording";
        case Case::workspace:
            return "/api/workspace/recorder";
    }
    // Reached only for a value outside the two named cases, which gets an empty path.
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
    // A value that is not an object, or an object without keys, is sent as no body at all.
    if (!body.is_object() || body.empty()) {
        return std::nullopt;
    }
    // The encoded text is thrown away; encoding runs only to learn whether it throws.
    try {
        // A description that has no JSON text (a title that is not UTF-8, say) goes out
        // without a body rather than not at all.
        static_cast<void>(encodeOrderedJsonText(body));
    } catch (const fnd::JsonEncodingError&) {
        return std::nullopt;
    }
    return body;
}

}  // namespace mw
