/*
 * Implements the recorder's JSON calls and the editor's file reads on an httplib server. Each
 * handler gets the shared ServiceContext, resolves the session user, checks membership through
 * memberWorkspace or memberRecording, and answers with JSON or a streamed file. Creating a
 * recording validates the upload description and enforces the per-user recording and byte quotas.
 * It then makes one empty file per described upload, stores the SHA-256 hex of each per-file
 * token, and hands the raw tokens out inside upload URLs. install binds each handler to the
 * context and wraps the four recorder calls in FaultResponder.
 */
#include "ReferenceService/Core/Http/ApiRoutes.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>

#include <filesystem>
#include <memory>

#include "ReferenceService/Core/Http/FaultResponder.h"
#include "ReferenceService/Core/Http/HttpSupport.h"
#include "ReferenceService/Core/Http/ServiceContext.h"
#include "ReferenceService/Core/Security/Sha256.h"
#include "ReferenceService/Core/Security/TokenGenerator.h"
#include "ReferenceService/Core/Storage/DemoPicture.h"
#include "ReferenceService/Core/Upload/UniqueFd.h"
#include "ReferenceService/Core/Upload/UploadInfoValidator.h"

namespace mws {
namespace {

using httplib::Request;
using httplib::Response;

// A picture kept as a path on this service is answered as an absolute address on the host the
// client asked.
nlohmann::ordered_json userJson(ServiceContext& context, const Request& request,
                                const UserRecord& user) {
    std::vector<WorkspaceRecord> workspaces = context.store.workspacesOf(user);
    // ordered_json keeps insertion order, so the fields reach the client in exactly the order
    // written below.
    nlohmann::ordered_json json;
    json["email"] = user.email;
    if (user.image) {
        // For example, a stored image path starting with "/" is prefixed with the origin the
        // request reached, such as "<origin>/pic.png". Any other value is passed through as
        // stored.
        json["image"] = HttpSupport::isLocalPath(*user.image)
                            ? HttpSupport::origin(request, context) + *user.image
                            : *user.image;
    }
    // The first workspace the store lists counts as the current one; a user in no workspace gets
    // empty role and uid strings rather than nulls.
    json["currentWorkspaceRole"] = workspaces.empty() ? "" : workspaces.front().role;
    json["currentWorkspaceUid"] = workspaces.empty() ? "" : workspaces.front().uid;
    json["isOnboardingCompleted"] = user.isOnboardingCompleted;
    json["uid"] = user.uid;
    json["isEmailVerified"] = user.isEmailVerified;
    json["firstName"] = user.firstName;
    json["lastName"] = user.lastName;
    return json;
}

void unauthorised(Response& response) {
    HttpSupport::sendError(response, 401, "sign in first");
}

void me(ServiceContext& context, const Request& request, Response& response) {
    std::optional<UserRecord> user = context.sessions.userOf(request);
    if (!user) {
        return unauthorised(response);
    }
    HttpSupport::sendJson(response, 200, userJson(context, request, *user));
}

void logout(ServiceContext& context, const Request& request, Response& response) {
    // A false result from endSession is answered 401; only a session that was actually ended gets
    // the clearing Set-Cookie and an empty object.
    if (!context.sessions.endSession(request)) {
        return unauthorised(response);
    }
    response.set_header("Set-Cookie", SessionAuthenticator::clearCookieValue());
    HttpSupport::sendJson(response, 200, nlohmann::json::object());
}

void workspaces(ServiceContext& context, const Request& request, Response& response) {
    std::optional<UserRecord> user = context.sessions.userOf(request);
    if (!user) {
        return unauthorised(response);
    }
    // Always answered as a JSON array, empty for a user who belongs to no workspace.
    nlohmann::json list = nlohmann::json::array();
    for (const WorkspaceRecord& workspace : context.store.workspacesOf(*user)) {
        list.push_back({{"name", workspace.name}, {"uid", workspace.uid}});
    }
    HttpSupport::sendJson(response, 200, list);
}

// The workspace of the address when the user is a member; answers 401/403 otherwise. An
// unknown workspace is 403 too, so that the answer does not tell which uids exist.
std::optional<WorkspaceRecord> memberWorkspace(ServiceContext& context, const UserRecord& user,
                                               const std::string& workspaceUid,
                                               Response& response) {
    std::optional<WorkspaceRecord> workspace = context.store.findWorkspace(workspaceUid);
    if (!workspace || !context.store.roleIn(user.id, workspace->id)) {
        HttpSupport::sendError(response, 403, "this workspace is not yours");
        return std::nullopt;
    }
    return workspace;
}

void createFiles(ServiceContext& context, const std::string& recordingUid,
                 const UploadDescription& description) {
    std::filesystem::path folder = context.recordingsDirectory / recordingUid;
    // create_directories does nothing when the folder already exists; permissions then forces mode
    // 0700, replacing whatever mode the folder had.
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    for (const DescribedFile& file : description.files) {
        // Every file exists from the start; a zero-byte one is thereby already complete.
        UniqueFd fd(::open(context.fileOf(recordingUid, file.filename).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!fd) {
            throw std::runtime_error("cannot create a file of recording " + recordingUid);
        }
    }
}

void createRecording(ServiceContext& context, const Request& request, Response& response) {
    std::optional<UserRecord> user = context.sessions.userOf(request);
    if (!user) {
        return unauthorised(response);
    }
    std::optional<WorkspaceRecord> workspace =
        memberWorkspace(context, *user, request.matches[1], response);
    if (!workspace) {
        return;
    }
    auto checked = UploadInfoValidator::parseAndValidate(request.body);
    // An invalid description is answered 400 with the validator's message before any quota check,
    // file or record.
    if (auto* error = std::get_if<UploadDescriptionError>(&checked)) {
        return HttpSupport::sendError(response, 400, error->message);
    }
    const UploadDescription& description = std::get<UploadDescription>(checked);
    std::int64_t declared = 0;
    for (const DescribedFile& file : description.files) {
        declared += file.filesize;  // at most 10000 files of 2^40 bytes: no overflow
    }
    const ServiceStore::Usage usage = context.store.usageOf(user->id);
    // Both quotas are checked before anything is created, so a 507 leaves no folder, file or
    // record behind.
    if (usage.recordings >= context.config.maxRecordingsPerUser) {
        return HttpSupport::sendError(response, 507, "you have as many recordings as allowed");
    }
    // The headroom is computed by subtraction instead of adding to usage. Example: limit 100, used
    // 70, declared 40 gives 40 > 30, which is refused. If usage already exceeds the limit, the
    // right side is negative and even a declaration of 0 is refused.
    if (declared > context.config.maxDeclaredBytesPerUser - usage.declaredBytes) {
        return HttpSupport::sendError(response, 507, "the recording does not fit in your storage");
    }

    // The uid comes from TokenGenerator; the uploads list starts empty and is filled one entry per
    // described file below.
    NewRecording recording{TokenGenerator::uid(),
                           workspace->id,
                           user->id,
                           description.title,
                           description.type,
                           description.osVersion,
                           description.appVersion,
                           {}};
    std::vector<std::string> tokens;
    for (const DescribedFile& file : description.files) {
        // Each file gets its own secret token, and only its SHA-256 hex goes into the upload
        // record. tokens[i] stays aligned with description.files[i] for the URLs built below.
        tokens.push_back(TokenGenerator::secretToken());
        recording.uploads.push_back({file.filename, file.type, file.filesize, file.metadataJson,
                                     Sha256::hex(tokens.back())});
    }
    // Files are created before the store record, so a failure to create one throws before the
    // recording is stored.
    createFiles(context, recording.uid, description);
    context.store.createRecording(recording, SessionAuthenticator::nowSeconds());

    std::string origin = HttpSupport::origin(request, context);
    nlohmann::ordered_json files = nlohmann::ordered_json::object();
    nlohmann::ordered_json uploads = nlohmann::ordered_json::array();
    for (size_t i = 0; i < description.files.size(); ++i) {
        const DescribedFile& file = description.files[i];
        // A zero-byte upload is already complete because its empty file exists; every other upload
        // starts as pending.
        files[file.filename] = file.filesize == 0 ? "complete" : "pending";
        uploads.push_back(
            {{"filename", file.filename},
             {"uploadUrl", origin + "/api/upload/" + recording.uid + "/" + tokens[i]}});
    }
    nlohmann::ordered_json answer;
    answer["files"] = files;
    answer["uploads"] = uploads;
    answer["uid"] = recording.uid;
    // The editor link uses the workspace's public uid, not its internal id.
    answer["openEditorUrl"] = origin + "/go/open-recording/" + workspace->uid + "/" + recording.uid;
    context.log.info("created recording " + recording.uid + " with " +
                     std::to_string(description.files.size()) + " files");
    HttpSupport::sendJson(response, 200, answer);
}

// The recording of the address, in the workspace of the address, for a member; answers the
// failure otherwise.
std::optional<RecordingRecord> memberRecording(ServiceContext& context, const Request& request,
                                               Response& response) {
    std::optional<UserRecord> user = context.sessions.userOf(request);
    if (!user) {
        unauthorised(response);
        return std::nullopt;
    }
    std::optional<WorkspaceRecord> workspace =
        memberWorkspace(context, *user, request.matches[1], response);
    if (!workspace) {
        return std::nullopt;
    }
    std::optional<RecordingRecord> recording = context.store.findRecording(request.matches[2]);
    // A recording that exists but belongs to another workspace gets the same 404 as an unknown
    // uid.
    if (!recording || recording->workspaceId != workspace->id) {
        HttpSupport::sendError(response, 404, "no such recording");
        return std::nullopt;
    }
    return recording;
}

void recordingDetails(ServiceContext& context, const Request& request, Response& response) {
    std::optional<RecordingRecord> recording = memberRecording(context, request, response);
    if (!recording) {
        return;
    }
    // matches[1] can be used here because memberRecording has already checked that the recording
    // lies in that workspace.
    std::string base = "/files/" + std::string(request.matches[1]) + "/" + recording->uid + "/";
    nlohmann::json files = nlohmann::json::array();
    for (const UploadRecord& upload : context.store.uploadsOf(recording->id)) {
        // Metadata is kept as JSON text: empty text becomes {}, and non-empty text is parsed with
        // the throwing overload.
        nlohmann::json metadata = upload.metadataJson.empty()
                                      ? nlohmann::json::object()
                                      : nlohmann::json::parse(upload.metadataJson);
        files.push_back({{"filename", upload.filename},
                         {"type", upload.type},
                         {"filesize", upload.declaredBytes},
                         {"receivedBytes", upload.receivedBytes},
                         {"complete", upload.isComplete()},
                         {"metadata", metadata},
                         {"url", base + HttpSupport::urlEncode(upload.filename)}});
    }
    HttpSupport::sendJson(response, 200,
                          {{"uid", recording->uid},
                           {"title", recording->title},
                           {"type", recording->type},
                           {"createdAt", recording->createdAtSeconds},
                           {"files", files}});
}

std::string contentTypeOf(const std::string& filename) {
    // The suffix test is case-sensitive: "clip.mp4" is served as video/mp4, while "clip.MP4" falls
    // through to application/octet-stream.
    auto endsWith = [&](std::string_view suffix) {
        return filename.size() >= suffix.size() &&
               filename.compare(filename.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".mp4")) {
        return "video/mp4";
    }
    if (endsWith(".m4a")) {
        return "audio/mp4";
    }
    if (endsWith(".json")) {
        return "application/json";
    }
    if (endsWith(".png")) {
        return "image/png";
    }
    return "application/octet-stream";
}

// Streams a stored file from disk (with byte ranges, which video players ask for).
void recordingFile(ServiceContext& context, const Request& request, Response& response) {
    std::optional<RecordingRecord> recording = memberRecording(context, request, response);
    if (!recording) {
        return;
    }
    // Only names recorded as uploads of this recording ever reach fileOf; any other name ends in
    // the "no such file" 404.
    const std::string filename = request.matches[3];
    for (const UploadRecord& upload : context.store.uploadsOf(recording->id)) {
        if (upload.filename != filename) {
            continue;
        }
        // An upload that is not yet complete is answered 404 rather than served partially.
        if (!upload.isComplete()) {
            return HttpSupport::sendError(response, 404, "the file is not uploaded yet");
        }
        // The descriptor is held in a shared_ptr because the content provider runs after this
        // handler returns; the lambda's copy keeps it alive for the whole transfer.
        auto fd = std::make_shared<UniqueFd>(
            ::open(context.fileOf(recording->uid, upload.filename).c_str(), O_RDONLY | O_CLOEXEC));
        if (!*fd) {
            return HttpSupport::sendError(response, 404, "the file is missing");
        }
        // Served as a download in a sandbox: a file a user uploaded never runs as a page of
        // this site, whatever is in it.
        response.set_header("Content-Disposition", "attachment");
        response.set_header("Content-Security-Policy", "sandbox; default-src 'none'");
        // The announced length is the declared size. httplib calls the provider with successive
        // offsets, starting within a requested range when there is one. pread reads at most 64 KiB
        // per call at an explicit offset, so it never depends on a file position.
        response.set_content_provider(
            static_cast<size_t>(upload.declaredBytes), contentTypeOf(filename),
            [fd](size_t offset, size_t length, httplib::DataSink& sink) {
                char block[64 * 1024];
                ssize_t got = ::pread(fd->get(), block, std::min(length, sizeof block),
                                      static_cast<off_t>(offset));
                // A read error, or an end of file before the announced length, returns false,
                // which makes httplib abort the response.
                if (got <= 0) {
                    return false;
                }
                return sink.write(block, static_cast<size_t>(got));
            });
        return;
    }
    HttpSupport::sendError(response, 404, "no such file");
}

}  // namespace

void ApiRoutes::install(httplib::Server& server, ServiceContext& context) {
    // bind turns a plain route function into an httplib handler that holds the context by
    // reference, so the context must outlive the server.
    auto bind = [&context](void (*route)(ServiceContext&, const Request&, Response&)) {
        return [&context, route](const Request& request, Response& response) {
            route(context, request, response);
        };
    };
    // In this function only these four calls go through FaultResponder::wrap; recording details,
    // files and the picture are never faulted here.
    server.Get("/api/auth/session/me", FaultResponder::wrap(context, FaultEndpoint::me, bind(me)));
    server.Post("/api/auth/session/logout",
                FaultResponder::wrap(context, FaultEndpoint::logout, bind(logout)));
    server.Get("/api/workspace/recorder",
               FaultResponder::wrap(context, FaultEndpoint::workspaces, bind(workspaces)));
    server.Post(
        R"(/api/workspace/([^/]{1,128})/recorder/create-recording)",
        FaultResponder::wrap(context, FaultEndpoint::createRecording, bind(createRecording)));
    server.Get(R"(/api/workspace/([^/]{1,128})/recordings/([^/]{1,128}))", bind(recordingDetails));
    // The filename segment has no length cap; it is still matched against the recording's upload
    // names before any disk access.
    server.Get(R"(/files/([^/]{1,128})/([^/]{1,128})/([^/]+))", bind(recordingFile));
    // Pictures are public, as on a picture host: no session needed.
    server.Get(std::string(kDemoPicturePath), [](const Request&, Response& response) {
        // The picture is a constant, so clients and proxies may cache it for a day.
        response.set_header("Cache-Control", "public, max-age=86400");
        response.set_content(std::string(demoPicturePng()), "image/png");
    });
}

}  // namespace mws
