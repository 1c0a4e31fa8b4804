/*
 * Keeps the service's users, workspaces, memberships, sessions, recordings and uploads in one
 * SQLite database guarded by one mutex. The constructor applies the schema. Every public method
 * holds mutex_ for its whole body, so no other thread's insert can fall between a statement and
 * the lastInsertRowId read that follows it. Helpers read each row's columns by position, so a
 * column list and its reader must change together. Methods that write several rows run in a
 * SqliteTransaction and reach commit only after every statement has run.
 */
#include "ReferenceService/Core/Storage/ServiceStore.h"

#include "ReferenceService/Core/Security/TokenGenerator.h"

namespace mws {
namespace {

// Each CREATE TABLE IF NOT EXISTS skips a table that already exists, so applying the schema on
// every open is harmless, but it never alters an existing table. In users, image and
// current_workspace_id are the only nullable columns, read back as optionals. E-mail uniqueness
// ignores letter case, and a filename is unique only within its recording.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY,
    uid TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    first_name TEXT NOT NULL,
    last_name TEXT NOT NULL,
    image TEXT,
    email_verified INTEGER NOT NULL DEFAULT 1,
    onboarding_completed INTEGER NOT NULL DEFAULT 1,
    current_workspace_id INTEGER REFERENCES workspaces(id)
);
CREATE TABLE IF NOT EXISTS workspaces (
    id INTEGER PRIMARY KEY,
    uid TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    owner_id INTEGER NOT NULL REFERENCES users(id)
);
CREATE TABLE IF NOT EXISTS memberships (
    user_id INTEGER NOT NULL REFERENCES users(id),
    workspace_id INTEGER NOT NULL REFERENCES workspaces(id),
    role TEXT NOT NULL,
    PRIMARY KEY (user_id, workspace_id)
);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS recordings (
    id INTEGER PRIMARY KEY,
    uid TEXT NOT NULL UNIQUE,
    workspace_id INTEGER NOT NULL REFERENCES workspaces(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    title TEXT NOT NULL,
    type TEXT NOT NULL,
    os_version TEXT NOT NULL,
    app_version TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS uploads (
    id INTEGER PRIMARY KEY,
    recording_id INTEGER NOT NULL REFERENCES recordings(id),
    filename TEXT NOT NULL,
    type TEXT NOT NULL,
    declared_bytes INTEGER NOT NULL,
    received_bytes INTEGER NOT NULL DEFAULT 0,
    metadata_json TEXT NOT NULL,
    token_hash TEXT NOT NULL UNIQUE,
    UNIQUE (recording_id, filename)
);
)sql";

// This order fixes the positions readUser reads: id at index 0 through current_workspace_id at
// index 9.
constexpr const char* userColumns =
    "id, uid, email, password_hash, first_name, last_name, image, email_verified, "
    "onboarding_completed, current_workspace_id";

// Reads the current row of a statement that selected userColumns; both flags are stored as
// integers, and any non-zero value reads as true.
UserRecord readUser(const SqliteStatement& row) {
    UserRecord user;
    user.id = row.columnInt64(0);
    user.uid = row.columnText(1);
    user.email = row.columnText(2);
    user.passwordHash = row.columnText(3);
    user.firstName = row.columnText(4);
    user.lastName = row.columnText(5);
    user.image = row.columnOptionalText(6);
    user.isEmailVerified = row.columnInt64(7) != 0;
    user.isOnboardingCompleted = row.columnInt64(8) != 0;
    user.currentWorkspaceId = row.columnOptionalInt64(9);
    return user;
}

// Positions 0 to 8 match readRecording.
constexpr const char* recordingColumns =
    "id, uid, workspace_id, user_id, title, type, os_version, app_version, created_at";

RecordingRecord readRecording(const SqliteStatement& row) {
    RecordingRecord recording;
    recording.id = row.columnInt64(0);
    recording.uid = row.columnText(1);
    recording.workspaceId = row.columnInt64(2);
    recording.userId = row.columnInt64(3);
    recording.title = row.columnText(4);
    recording.type = row.columnText(5);
    recording.osVersion = row.columnText(6);
    recording.appVersion = row.columnText(7);
    recording.createdAtSeconds = row.columnInt64(8);
    return recording;
}

// The names use the aliases u for uploads and r for recordings, so every query that uses this list
// must join with those aliases; r.uid at position 2 gives readUpload the recording's public uid.
constexpr const char* uploadColumns =
    "u.id, u.recording_id, r.uid, u.filename, u.type, u.declared_bytes, u.received_bytes, "
    "u.metadata_json";

UploadRecord readUpload(const SqliteStatement& row) {
    UploadRecord upload;
    upload.id = row.columnInt64(0);
    upload.recordingId = row.columnInt64(1);
    upload.recordingUid = row.columnText(2);
    upload.filename = row.columnText(3);
    upload.type = row.columnText(4);
    upload.declaredBytes = row.columnInt64(5);
    upload.receivedBytes = row.columnInt64(6);
    upload.metadataJson = row.columnText(7);
    return upload;
}

}  // namespace

// The schema is applied before any other method can run.
ServiceStore::ServiceStore(const std::filesystem::path& databasePath) : database_(databasePath) {
    migrate();
}

// Runs the whole schema text in one call and takes no lock; the constructor calls it before the
// object can be shared.
void ServiceStore::migrate() {
    database_.execute(schema);
}

// The new user gets a fresh random uid; the omitted columns take their schema defaults, both flags
// 1 and current_workspace_id null.
UserRecord ServiceStore::createUser(const NewUser& user) {
    std::lock_guard lock(mutex_);
    try {
        database_
            .prepare(
                "INSERT INTO users (uid, email, password_hash, first_name, last_name, image) "
                "VALUES (?, ?, ?, ?, ?, ?)")
            .bind(1, std::string_view(TokenGenerator::uid()))
            .bind(2, std::string_view(user.email))
            .bind(3, std::string_view(user.passwordHash))
            .bind(4, std::string_view(user.firstName))
            .bind(5, std::string_view(user.lastName))
            .bind(6, user.image)
            .run();
    } catch (const SqliteError& error) {
        // Any constraint failure is reported as a duplicate e-mail, which the unique NOCASE email
        // column makes the case this message names; other SQLite errors pass through unchanged.
        if (error.isConstraint()) {
            throw StoreError("a user with the e-mail " + user.email + " exists already");
        }
        throw;
    }
    // Read while mutex_ is still held, so the id belongs to this insert; the row is read back so
    // the returned record carries the schema defaults.
    std::int64_t id = database_.lastInsertRowId();
    auto statement =
        database_.prepare(std::string("SELECT ") + userColumns + " FROM users WHERE id = ?");
    statement.bind(1, id);
    statement.step();
    return readUser(statement);
}

// Takes no lock, so the caller must hold mutex_, as findUserByEmail does. condition is appended to
// the SQL, and its first placeholder is bound to value.
std::optional<UserRecord> ServiceStore::findUserWhere(const char* condition,
                                                      const std::string& value) {
    auto statement =
        database_.prepare(std::string("SELECT ") + userColumns + " FROM users WHERE " + condition);
    statement.bind(1, std::string_view(value));
    if (!statement.step()) {
        return std::nullopt;
    }
    return readUser(statement);
}

std::optional<UserRecord> ServiceStore::findUserByEmail(const std::string& email) {
    std::lock_guard lock(mutex_);
    // The NOCASE collation makes this match regardless of letter case, so "A@x" finds a user
    // stored as "a@x".
    return findUserWhere("email = ?", email);
}

std::optional<UserRecord> ServiceStore::findUserById(std::int64_t id) {
    std::lock_guard lock(mutex_);
    auto statement =
        database_.prepare(std::string("SELECT ") + userColumns + " FROM users WHERE id = ?");
    statement.bind(1, id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return readUser(statement);
}

std::vector<UserRecord> ServiceStore::listUsers() {
    std::lock_guard lock(mutex_);
    auto statement =
        database_.prepare(std::string("SELECT ") + userColumns + " FROM users ORDER BY id");
    std::vector<UserRecord> users;
    while (statement.step()) {
        users.push_back(readUser(statement));
    }
    return users;
}

// Creates the workspace, adds the owner as its "owner" member and makes it his current workspace
// only if he has none yet; unlike findWorkspace, the returned record carries the role "owner".
WorkspaceRecord ServiceStore::createWorkspace(std::int64_t ownerId, const std::string& name) {
    std::lock_guard lock(mutex_);
    SqliteTransaction transaction(database_);
    WorkspaceRecord workspace{0, TokenGenerator::uid(), name, ownerId, "owner"};
    try {
        database_.prepare("INSERT INTO workspaces (uid, name, owner_id) VALUES (?, ?, ?)")
            .bind(1, std::string_view(workspace.uid))
            .bind(2, std::string_view(name))
            .bind(3, ownerId)
            .run();
    } catch (const SqliteError& error) {
        // A constraint failure on this insert is reported as an unknown owner; other SQLite errors
        // pass through.
        if (error.isConstraint()) {
            throw StoreError("no user with id " + std::to_string(ownerId));
        }
        throw;
    }
    workspace.id = database_.lastInsertRowId();
    database_
        .prepare("INSERT INTO memberships (user_id, workspace_id, role) VALUES (?, ?, 'owner')")
        .bind(1, ownerId)
        .bind(2, workspace.id)
        .run();
    // The IS NULL condition leaves an existing current workspace untouched, so a user's first
    // workspace stays current.
    database_
        .prepare(
            "UPDATE users SET current_workspace_id = ? WHERE id = ? AND current_workspace_id IS "
            "NULL")
        .bind(1, workspace.id)
        .bind(2, ownerId)
        .run();
    transaction.commit();
    return workspace;
}

// Adds the membership or, for a pair that already exists, replaces only its role; like
// createWorkspace, it makes the workspace current only for a user who has none.
void ServiceStore::grantWorkspace(std::int64_t userId, std::int64_t workspaceId,
                                  const std::string& role) {
    std::lock_guard lock(mutex_);
    SqliteTransaction transaction(database_);
    database_
        .prepare(
            "INSERT INTO memberships (user_id, workspace_id, role) VALUES (?, ?, ?) "
            "ON CONFLICT (user_id, workspace_id) DO UPDATE SET role = excluded.role")
        .bind(1, userId)
        .bind(2, workspaceId)
        .bind(3, std::string_view(role))
        .run();
    database_
        .prepare(
            "UPDATE users SET current_workspace_id = ? WHERE id = ? AND current_workspace_id IS "
            "NULL")
        .bind(1, workspaceId)
        .bind(2, userId)
        .run();
    transaction.commit();
}

// The role is left empty because no user is involved; workspacesOf or roleIn give a user's role.
std::optional<WorkspaceRecord> ServiceStore::findWorkspace(const std::string& uid) {
    std::lock_guard lock(mutex_);
    auto statement =
        database_.prepare("SELECT id, uid, name, owner_id FROM workspaces WHERE uid = ?");
    statement.bind(1, std::string_view(uid));
    if (!statement.step()) {
        return std::nullopt;
    }
    return WorkspaceRecord{statement.columnInt64(0), statement.columnText(1),
                           statement.columnText(2), statement.columnInt64(3), ""};
}

std::vector<WorkspaceRecord> ServiceStore::listWorkspaces() {
    std::lock_guard lock(mutex_);
    auto statement =
        database_.prepare("SELECT id, uid, name, owner_id FROM workspaces ORDER BY id");
    std::vector<WorkspaceRecord> workspaces;
    while (statement.step()) {
        workspaces.push_back({statement.columnInt64(0), statement.columnText(1),
                              statement.columnText(2), statement.columnInt64(3), ""});
    }
    return workspaces;
}

// Lists only workspaces the user belongs to, each with his role. The ORDER BY puts the current
// workspace first, since the comparison is 1 for it and 0 for the others, then the rest by id.
// With no current workspace, -1 is bound, which no assigned id equals, so the order is plain id
// order. The current workspace comes from the record passed in, not from the database.
std::vector<WorkspaceRecord> ServiceStore::workspacesOf(const UserRecord& user) {
    std::lock_guard lock(mutex_);
    auto statement = database_.prepare(
        "SELECT w.id, w.uid, w.name, w.owner_id, m.role FROM workspaces w "
        "JOIN memberships m ON m.workspace_id = w.id WHERE m.user_id = ? "
        "ORDER BY (w.id = ?) DESC, w.id");
    statement.bind(1, user.id).bind(2, user.currentWorkspaceId.value_or(-1));
    std::vector<WorkspaceRecord> workspaces;
    while (statement.step()) {
        workspaces.push_back({statement.columnInt64(0), statement.columnText(1),
                              statement.columnText(2), statement.columnInt64(3),
                              statement.columnText(4)});
    }
    return workspaces;
}

// Absent when the user is not a member; a member's role is never null, since the column is NOT
// NULL.
std::optional<std::string> ServiceStore::roleIn(std::int64_t userId, std::int64_t workspaceId) {
    std::lock_guard lock(mutex_);
    auto statement =
        database_.prepare("SELECT role FROM memberships WHERE user_id = ? AND workspace_id = ?");
    statement.bind(1, userId).bind(2, workspaceId);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.columnText(0);
}

// token_hash is the primary key, so inserting the same value twice fails with a SQLite error.
void ServiceStore::createSession(std::int64_t userId, const std::string& tokenHash,
                                 std::int64_t expiresAtSeconds) {
    std::lock_guard lock(mutex_);
    database_.prepare("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?, ?, ?)")
        .bind(1, std::string_view(tokenHash))
        .bind(2, userId)
        .bind(3, expiresAtSeconds)
        .run();
}

// The subquery yields NULL when no unexpired session matches, and id = NULL matches no user, so an
// absent result covers both unknown and expired tokens. A session expires at expires_at itself:
// when nowSeconds equals it, the user is no longer found, and deleteExpiredSessions removes the
// row.
std::optional<UserRecord> ServiceStore::userOfSession(const std::string& tokenHash,
                                                      std::int64_t nowSeconds) {
    std::lock_guard lock(mutex_);
    auto statement = database_.prepare(std::string("SELECT ") + userColumns +
                                       " FROM users WHERE id = (SELECT user_id FROM sessions "
                                       "WHERE token_hash = ? AND expires_at > ?)");
    statement.bind(1, std::string_view(tokenHash)).bind(2, nowSeconds);
    if (!statement.step()) {
        return std::nullopt;
    }
    return readUser(statement);
}

// Deleting an unknown hash does nothing.
void ServiceStore::deleteSession(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    database_.prepare("DELETE FROM sessions WHERE token_hash = ?")
        .bind(1, std::string_view(tokenHash))
        .run();
}

void ServiceStore::deleteExpiredSessions(std::int64_t nowSeconds) {
    std::lock_guard lock(mutex_);
    database_.prepare("DELETE FROM sessions WHERE expires_at <= ?").bind(1, nowSeconds).run();
}

// The recording's uid comes from the caller, and each upload starts with received_bytes 0. A
// filename repeated within one recording or a token hash used before fails its insert, so the
// commit is never reached.
RecordingRecord ServiceStore::createRecording(const NewRecording& recording,
                                              std::int64_t nowSeconds) {
    std::lock_guard lock(mutex_);
    SqliteTransaction transaction(database_);
    database_
        .prepare(
            "INSERT INTO recordings (uid, workspace_id, user_id, title, type, os_version, "
            "app_version, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, std::string_view(recording.uid))
        .bind(2, recording.workspaceId)
        .bind(3, recording.userId)
        .bind(4, std::string_view(recording.title))
        .bind(5, std::string_view(recording.type))
        .bind(6, std::string_view(recording.osVersion))
        .bind(7, std::string_view(recording.appVersion))
        .bind(8, nowSeconds)
        .run();
    std::int64_t recordingId = database_.lastInsertRowId();
    for (const NewUpload& upload : recording.uploads) {
        database_
            .prepare(
                "INSERT INTO uploads (recording_id, filename, type, declared_bytes, "
                "received_bytes, metadata_json, token_hash) VALUES (?, ?, ?, ?, 0, ?, ?)")
            .bind(1, recordingId)
            .bind(2, std::string_view(upload.filename))
            .bind(3, std::string_view(upload.type))
            .bind(4, upload.declaredBytes)
            .bind(5, std::string_view(upload.metadataJson))
            .bind(6, std::string_view(upload.tokenHash))
            .run();
    }
    transaction.commit();
    // Built from the inputs rather than read back from the database.
    return RecordingRecord{recordingId,         recording.uid,        recording.workspaceId,
                           recording.userId,    recording.title,      recording.type,
                           recording.osVersion, recording.appVersion, nowSeconds};
}

std::optional<RecordingRecord> ServiceStore::findRecording(const std::string& uid) {
    std::lock_guard lock(mutex_);
    auto statement = database_.prepare(std::string("SELECT ") + recordingColumns +
                                       " FROM recordings WHERE uid = ?");
    statement.bind(1, std::string_view(uid));
    if (!statement.step()) {
        return std::nullopt;
    }
    return readRecording(statement);
}

// Covers every workspace the user belongs to, not only recordings he made; newest first, with the
// higher id first among recordings created in the same second.
std::vector<RecordingRecord> ServiceStore::recordingsOf(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    auto statement = database_.prepare(
        std::string("SELECT ") + recordingColumns +
        " FROM recordings WHERE workspace_id IN (SELECT workspace_id FROM memberships WHERE "
        "user_id = ?) ORDER BY created_at DESC, id DESC");
    statement.bind(1, userId);
    std::vector<RecordingRecord> recordings;
    while (statement.step()) {
        recordings.push_back(readRecording(statement));
    }
    return recordings;
}

// Unlike recordingsOf, both figures count only recordings the user made. The byte figure sums
// declared sizes, not bytes received so far, and COALESCE turns the sum over no uploads into 0.
ServiceStore::Usage ServiceStore::usageOf(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Usage usage;
    auto recordings = database_.prepare("SELECT COUNT(*) FROM recordings WHERE user_id = ?");
    recordings.bind(1, userId);
    // A figure stays at Usage's default if its query yields no row.
    if (recordings.step()) {
        usage.recordings = recordings.columnInt64(0);
    }
    auto bytes = database_.prepare(
        "SELECT COALESCE(SUM(u.declared_bytes), 0) FROM uploads u JOIN recordings r ON r.id = "
        "u.recording_id WHERE r.user_id = ?");
    bytes.bind(1, userId);
    if (bytes.step()) {
        usage.declaredBytes = bytes.columnInt64(0);
    }
    return usage;
}

// Ordered by upload id, which for one recording is the order createRecording inserted them.
std::vector<UploadRecord> ServiceStore::uploadsOf(std::int64_t recordingId) {
    std::lock_guard lock(mutex_);
    auto statement = database_.prepare(std::string("SELECT ") + uploadColumns +
                                       " FROM uploads u JOIN recordings r ON r.id = "
                                       "u.recording_id WHERE u.recording_id = ? ORDER BY u.id");
    statement.bind(1, recordingId);
    std::vector<UploadRecord> uploads;
    while (statement.step()) {
        uploads.push_back(readUpload(statement));
    }
    return uploads;
}

// token_hash is unique, so at most one upload matches.
std::optional<UploadRecord> ServiceStore::findUploadByTokenHash(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    auto statement = database_.prepare(std::string("SELECT ") + uploadColumns +
                                       " FROM uploads u JOIN recordings r ON r.id = "
                                       "u.recording_id WHERE u.token_hash = ?");
    statement.bind(1, std::string_view(tokenHash));
    if (!statement.step()) {
        return std::nullopt;
    }
    return readUpload(statement);
}

// Stores the count as given, with no check against declared_bytes; UploadRecord::isComplete
// becomes true once the two are equal.
void ServiceStore::setReceivedBytes(std::int64_t uploadId, std::int64_t receivedBytes) {
    std::lock_guard lock(mutex_);
    database_.prepare("UPDATE uploads SET received_bytes = ? WHERE id = ?")
        .bind(1, receivedBytes)
        .bind(2, uploadId)
        .run();
}

}  // namespace mws
