#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ReferenceService/Core/Storage/Records.h"
#include "ReferenceService/Core/Storage/SqliteDatabase.h"

namespace mws {

// A user to create; the password is already hashed.
struct NewUser {
    std::string email;
    std::string passwordHash;
    std::string firstName;
    std::string lastName;
    // The picture's address: absolute, or a path on this service.
    std::optional<std::string> image;
};

// One file of a recording to create, with the hash of its upload token.
struct NewUpload {
    std::string filename;
    std::string type;
    std::int64_t declaredBytes = 0;
    std::string metadataJson;
    std::string tokenHash;
};

struct NewRecording {
    std::string uid;
    std::int64_t workspaceId = 0;
    std::int64_t userId = 0;
    std::string title;
    std::string type;
    std::string osVersion;
    std::string appVersion;
    std::vector<NewUpload> uploads;
};

// Thrown for a request the records refuse: a duplicate e-mail, an unknown user or workspace.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Users, workspaces, memberships, sessions, recordings and uploads in one SQLite file.
// Session ids and upload tokens are kept only as SHA-256 hashes.
//
// THREADING CONTRACT: every method may be called from any thread; one mutex serializes them.
class ServiceStore {
public:
    explicit ServiceStore(const std::filesystem::path& databasePath);

    UserRecord createUser(const NewUser& user);
    std::optional<UserRecord> findUserByEmail(const std::string& email);
    std::optional<UserRecord> findUserById(std::int64_t id);
    std::vector<UserRecord> listUsers();

    // Creates the workspace with `ownerId` as owner; it becomes the owner's current workspace
    // when he has none yet.
    WorkspaceRecord createWorkspace(std::int64_t ownerId, const std::string& name);
    void grantWorkspace(std::int64_t userId, std::int64_t workspaceId, const std::string& role);
    std::optional<WorkspaceRecord> findWorkspace(const std::string& uid);
    std::vector<WorkspaceRecord> listWorkspaces();
    // The user's workspaces, his current one first, then by creation.
    std::vector<WorkspaceRecord> workspacesOf(const UserRecord& user);
    // The user's role in the workspace; absent when he is not a member.
    std::optional<std::string> roleIn(std::int64_t userId, std::int64_t workspaceId);

    void createSession(std::int64_t userId, const std::string& tokenHash,
                       std::int64_t expiresAtSeconds);
    // The user of a session that has not expired at `nowSeconds`.
    std::optional<UserRecord> userOfSession(const std::string& tokenHash, std::int64_t nowSeconds);
    void deleteSession(const std::string& tokenHash);
    void deleteExpiredSessions(std::int64_t nowSeconds);

    RecordingRecord createRecording(const NewRecording& recording, std::int64_t nowSeconds);
    std::optional<RecordingRecord> findRecording(const std::string& uid);
    std::vector<RecordingRecord> recordingsOf(std::int64_t userId);
    // What a user has created so far: recordings and the bytes their files declared.
    struct Usage {
        std::int64_t recordings = 0;
        std::int64_t declaredBytes = 0;
    };
    Usage usageOf(std::int64_t userId);
    std::vector<UploadRecord> uploadsOf(std::int64_t recordingId);
    std::optional<UploadRecord> findUploadByTokenHash(const std::string& tokenHash);
    void setReceivedBytes(std::int64_t uploadId, std::int64_t receivedBytes);

private:
    void migrate();
    std::optional<UserRecord> findUserWhere(const char* condition, const std::string& value);

    std::mutex mutex_;
    SqliteDatabase database_;
};

}  // namespace mws
