// The records the client decodes from the service's answers: the user of `me`, the workspace
// list and the create-recording answer.

#include "Fuzz/Targets/FuzzInput.h"
#include "Marlowind/Service/AppUserDto.h"
#include "Marlowind/Service/UploadFilesInfoDto.h"
#include "Marlowind/Service/UploadWorkspaceInfoDto.h"

namespace {

template <class Record>
std::optional<Record> decoded(const nlohmann::json& json) {
    try {
        return json.get<Record>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    // The user is kept in the keychain as its JSON text and read back from there.
    if (const auto user = decoded<mw::AppUserDto>(json)) {
        std::string text;
        try {
            text = nlohmann::ordered_json(*user).dump();
        } catch (const nlohmann::json::exception&) {
            text.clear();  // not UTF-8: the keychain refuses to store it
        }
        if (!text.empty()) {
            fuzz::require(decoded<mw::AppUserDto>(nlohmann::json::parse(text)) == user);
        }
    }
    // Decoding either answer either succeeds or fails cleanly (what the sanitizers watch).
    decoded<std::vector<mw::UploadWorkspaceInfoDto>>(json);
    decoded<mw::UploadFilesInfoDto>(json);
    return 0;
}
