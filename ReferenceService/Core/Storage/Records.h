#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mws {

// The rows of the service's database as the rest of the service sees them. Numeric ids stay
// inside the service; only the random `uid`s ever leave it.
//
// THREADING CONTRACT: plain values; no shared state.

struct UserRecord {
    std::int64_t id = 0;
    std::string uid;
    std::string email;
    std::string passwordHash;
    std::string firstName;
    std::string lastName;
    std::optional<std::string> image;
    bool isEmailVerified = true;
    bool isOnboardingCompleted = true;
    std::optional<std::int64_t> currentWorkspaceId;
};

struct WorkspaceRecord {
    std::int64_t id = 0;
    std::string uid;
    std::string name;
    std::int64_t ownerId = 0;
    // The role of the user the workspace was looked up for ("owner", "member"); empty otherwise.
    std::string role;
};

struct RecordingRecord {
    std::int64_t id = 0;
    std::string uid;
    std::int64_t workspaceId = 0;
    std::int64_t userId = 0;
    std::string title;
    std::string type;
    std::string osVersion;
    std::string appVersion;
    std::int64_t createdAtSeconds = 0;
};

struct UploadRecord {
    std::int64_t id = 0;
    std::int64_t recordingId = 0;
    std::string recordingUid;
    std::string filename;
    std::string type;
    std::int64_t declaredBytes = 0;
    std::int64_t receivedBytes = 0;
    std::string metadataJson;  // "" when the description had none

    bool isComplete() const { return receivedBytes == declaredBytes; }
};

}  // namespace mws
