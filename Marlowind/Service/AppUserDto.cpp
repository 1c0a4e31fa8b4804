/*
 * Converts AppUserDto to and from JSON. Encoding writes the keys in a fixed order, with `image`
 * only when present; decoding reads each required key and treats `image` as optional.
 */
#include "Marlowind/Service/AppUserDto.h"

namespace mw {

void to_json(nlohmann::ordered_json& json, const AppUserDto& user) {
    // Replacing the value with an empty object drops anything the JSON held before.
    json = nlohmann::ordered_json::object();
    json["email"] = user.email;
    if (user.image) {
        json["image"] = *user.image;
    }
    json["currentWorkspaceRole"] = user.currentWorkspaceRole;
    json["currentWorkspaceUid"] = user.currentWorkspaceUid;
    json["isOnboardingCompleted"] = user.isOnboardingCompleted;
    json["uid"] = user.uid;
    json["isEmailVerified"] = user.isEmailVerified;
    json["firstName"] = user.firstName;
    json["lastName"] = user.lastName;
}

void from_json(const nlohmann::json& json, AppUserDto& user) {
    // at throws when the key is missing, leaving `user` partly filled with the keys read so far.
    json.at("email").get_to(user.email);
    const auto image = json.find("image");
    // A missing key and a JSON null both give nullopt. The reset clears an image left in a reused
    // object.
    if (image != json.end() && !image->is_null()) {
        user.image = image->get<std::string>();
    } else {
        user.image.reset();
    }
    json.at("currentWorkspaceRole").get_to(user.currentWorkspaceRole);
    json.at("currentWorkspaceUid").get_to(user.currentWorkspaceUid);
    json.at("isOnboardingCompleted").get_to(user.isOnboardingCompleted);
    json.at("uid").get_to(user.uid);
    json.at("isEmailVerified").get_to(user.isEmailVerified);
    json.at("firstName").get_to(user.firstName);
    json.at("lastName").get_to(user.lastName);
}

}  // namespace mw
