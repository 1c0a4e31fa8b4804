#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace mw {

// The signed-in user as the service describes it ("GET /api/auth/session/me"). JSON keys are
// exactly the member names; `image` is omitted when absent and may be missing on decoding,
// every other key is required.
//
// THREADING CONTRACT: plain value; no shared state.
struct AppUserDto {
    std::string email;
    std::optional<std::string> image;
    std::string currentWorkspaceRole;
    std::string currentWorkspaceUid;
    bool isOnboardingCompleted = false;
    std::string uid;
    bool isEmailVerified = false;
    std::string firstName;
    std::string lastName;

    bool operator==(const AppUserDto&) const = default;
};

// Encoding keeps the declaration order of the keys; decoding throws nlohmann::json::exception
// when a required key is missing or has the wrong type.
void to_json(nlohmann::ordered_json& json, const AppUserDto& user);
void from_json(const nlohmann::json& json, AppUserDto& user);

}  // namespace mw
