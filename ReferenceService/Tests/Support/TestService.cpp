/*
 * Runs a real service in this process on its own thread, with a fresh temporary data folder and an
 * in-memory log. Tests get helpers to seed users, sign in through the form, create recordings,
 * rewrite the fault plan and wait for log text. bind() runs on the test thread before run() starts
 * on the worker thread. The destructor stops the service and then joins that thread. Request
 * helpers each use a new CurlClient that trusts the service's CA. Free functions build
 * create-recording bodies and repeatable test bytes.
 */
#include "ReferenceService/Tests/Support/TestService.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "ReferenceService/Core/Security/PasswordHasher.h"
#include "Tests/Support/FormToken.h"
#include "Tests/Support/Waiting.h"

namespace mws::test {

TestService::TestService() : TestService(Options{}) {}

TestService::TestService(Options options)
    : options_(std::move(options)), log_(std::make_shared<fnd::MemoryLogSink>()) {
    ServiceConfig config;
    config.dataDirectory = data_.path() / "data";
    // Port 0 lets the system choose a free port, so several test services do not collide.
    config.port = 0;
    config.workerThreads = 8;
    config.callbackUrl = options_.callbackUrl;
    config.requestDeadlineSeconds = options_.requestDeadlineSeconds;
    config.maxRecordingsPerUser = options_.maxRecordingsPerUser;
    config.maxDeclaredBytesPerUser = options_.maxDeclaredBytesPerUser;
    config.minFreeDiskBytes = options_.minFreeDiskBytes;
    if (options_.faults) {
        config.faultPlanPath = data_.path() / "faults.json";
        // The plan file exists with an empty fault list before the service is built.
        setFaults(nlohmann::json::array());
    }
    service_ = std::make_unique<ReferenceService>(config, log_);
    service_->bind();
    // The destructor's stop() has to make run() return, or join would wait forever.
    thread_ = std::thread([this] { service_->run(); });
}

TestService::~TestService() {
    service_->stop();
    thread_.join();
}

std::string TestService::url(const std::string& path) const {
    return service_->baseUrl() + path;
}

TestUser TestService::addUser(const std::string& email, const std::string& password) {
    // The user is written straight into the store, not through HTTP. 1000 hash iterations keep
    // seeding quick.
    ServiceStore& store = service_->context().store;
    UserRecord user = store.createUser(
        {email, PasswordHasher::hash(password, 1000), "Test", "User", std::nullopt});
    WorkspaceRecord workspace = store.createWorkspace(user.id, email + " workspace");
    // The user is read back by id after the workspace is created, so the returned record is the
    // stored one.
    return TestUser{email, password, *store.findUserById(user.id), workspace};
}

HttpAnswer postSignInForm(CurlClient& curl, const std::string& baseUrl, const std::string& fields,
                          const std::vector<std::string>& extraHeaders) {
    // The form page supplies the token, which must come back both as the mw.csrf cookie and as the
    // csrf field.
    const HttpAnswer form = curl.get(baseUrl + "/auth/login");
    const std::optional<std::string> token = testsupport::formToken(form.body);
    if (!token) {
        throw std::runtime_error("the sign-in form has no token");
    }
    std::vector<std::string> headers = {"Content-Type: application/x-www-form-urlencoded",
                                        "Cookie: mw.csrf=" + *token};
    headers.insert(headers.end(), extraHeaders.begin(), extraHeaders.end());
    // fields must already be form-encoded; the token is appended as the last field.
    return curl.post(baseUrl + "/auth/login", fields + "&csrf=" + *token, headers);
}

std::string TestService::signIn(const TestUser& user) {
    CurlClient curl = client();
    HttpAnswer answer = postSignInForm(
        curl, url(""), "email=" + user.email + "&password=" + user.password + "&action=recorder");
    std::optional<std::string> location = answer.header("location");
    const std::string marker = "session_id=";
    // Success means only a 303 whose Location carries session_id. Example:
    // "...callback?session_id=abc" returns "abc"; anything after the id would stay in the result.
    if (answer.status != 303 || !location || location->find(marker) == std::string::npos) {
        throw std::runtime_error("sign-in failed with status " + std::to_string(answer.status));
    }
    return location->substr(location->find(marker) + marker.size());
}

CreatedRecording TestService::createRecording(const std::string& sessionId,
                                              const std::string& workspaceUid,
                                              const nlohmann::json& description) {
    CurlClient curl = client();
    HttpAnswer answer = curl.post(
        url("/api/workspace/" + workspaceUid + "/recorder/create-recording"), description.dump(),
        {"Content-Type: application/json", CurlClient::cookieHeader(sessionId)});
    if (answer.status != 200) {
        throw std::runtime_error("create-recording answered " + std::to_string(answer.status) +
                                 ": " + answer.body);
    }
    CreatedRecording created;
    created.answer = nlohmann::json::parse(answer.body);
    // at() throws when the answer has no uid or uploads.
    created.uid = created.answer.at("uid");
    created.workspaceUid = workspaceUid;
    for (const auto& upload : created.answer.at("uploads")) {
        created.uploadUrls[upload.at("filename")] = upload.at("uploadUrl");
    }
    return created;
}

void TestService::setFaults(const nlohmann::json& faults) {
    // A version key keeps every plan a different size and text, so the service always sees
    // the change even within one tick of the file clock.
    nlohmann::json plan{{"faults", faults}, {"version", ++faultPlanVersion_}};
    std::filesystem::path path = data_.path() / "faults.json";
    std::filesystem::path temporary = data_.path() / "faults.json.tmp";
    {
        std::ofstream file(temporary);
        // The padding is as many spaces as the version number; version 3 gets three. Writing a
        // temporary file and renaming it replaces the plan in one step, so the service never reads
        // half a file.
        file << plan.dump() << std::string(static_cast<size_t>(faultPlanVersion_), ' ');
    }
    std::filesystem::rename(temporary, path);
}

bool TestService::waitForLog(const std::string& text, std::size_t count) const {
    return testsupport::waitFor(
        [&] {
            std::size_t found = 0;
            // Counts messages, not occurrences; a message holding text twice counts once.
            for (const std::string& message : log_->messages()) {
                found += message.find(text) != std::string::npos ? 1 : 0;
            }
            return found >= count;
        },
        20);
}

std::filesystem::path TestService::storedFile(const std::string& recordingUid,
                                              const std::string& filename) const {
    return service_->context().fileOf(recordingUid, filename);
}

nlohmann::json describedFile(const std::string& filename, std::int64_t filesize,
                             const std::string& type) {
    return {{"filename", filename}, {"filesize", filesize}, {"type", type}};
}

nlohmann::json uploadInfo(const std::vector<nlohmann::json>& files) {
    return {{"type", "tutorial"},
            {"title", "A test recording"},
            {"osVersion", "12.0.0"},
            {"appVersion", "0.1.0"},
            {"files", files}};
}

std::string patternBytes(std::size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    // A 32-bit linear congruential generator that wraps modulo 2^32. The seed only sets the start
    // state, so the same count and seed always give the same bytes.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after short periods.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace mws::test
