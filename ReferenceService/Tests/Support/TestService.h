#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Logging/MemoryLogSink.h"
#include "ReferenceService/Core/Http/ReferenceService.h"
#include "ReferenceService/Tests/Support/CurlClient.h"
#include "ReferenceService/Tests/Support/TempDirectory.h"

namespace mws::test {

// Posts the sign-in form as a browser does: shows the form first for its token (the "mw.csrf"
// cookie and the "csrf" field) and sends both with `fields` and any `extraHeaders`.
HttpAnswer postSignInForm(CurlClient& curl, const std::string& baseUrl, const std::string& fields,
                          const std::vector<std::string>& extraHeaders = {});

// A seeded user of a test service.
struct TestUser {
    std::string email;
    std::string password;
    UserRecord record;
    WorkspaceRecord workspace;
};

// A created recording: its uid and the upload address of every file by name.
struct CreatedRecording {
    std::string uid;
    std::string workspaceUid;
    std::map<std::string, std::string> uploadUrls;
    nlohmann::json answer;
};

// A real service on 127.0.0.1 and a free port, in this process on its own thread, with a fresh
// data folder, its log in memory and, optionally, a fault plan file the test rewrites.
//
// THREADING CONTRACT: used from the test's thread; the server runs on its own.
class TestService {
public:
    struct Options {
        bool faults = false;
        std::string callbackUrl = "marlowind://auth/callback";
        std::int64_t requestDeadlineSeconds = 120;
        std::int64_t maxRecordingsPerUser = 1000;
        std::int64_t maxDeclaredBytesPerUser = std::int64_t{100} << 30;
        std::uint64_t minFreeDiskBytes = 0;
    };

    TestService();
    explicit TestService(Options options);
    ~TestService();

    ReferenceService& service() { return *service_; }
    const fnd::MemoryLogSink& log() const { return *log_; }
    std::string url(const std::string& path) const;
    const std::filesystem::path& caFile() const { return service_->tlsFiles().caCertificate; }
    const std::filesystem::path& dataDirectory() const { return data_.path(); }
    CurlClient client() const { return CurlClient(caFile()); }

    // A user with one workspace; quick to hash (few iterations) so tests stay fast.
    TestUser addUser(const std::string& email, const std::string& password = "secret-password");
    // Signs in through the form with action=recorder and returns the callback's session id.
    std::string signIn(const TestUser& user);
    CreatedRecording createRecording(const std::string& sessionId, const std::string& workspaceUid,
                                     const nlohmann::json& description);
    // Replaces the fault plan ({"faults": [...]}); needs Options::faults.
    void setFaults(const nlohmann::json& faults);

    // Waits (up to 20 s) until the service has logged `count` messages containing `text`: the
    // access log line of a request is written after its answer, so this tells that the
    // service is done with it.
    bool waitForLog(const std::string& text, std::size_t count = 1) const;

    std::filesystem::path storedFile(const std::string& recordingUid,
                                     const std::string& filename) const;

private:
    TempDirectory data_;
    Options options_;
    std::shared_ptr<fnd::MemoryLogSink> log_;
    std::unique_ptr<ReferenceService> service_;
    std::thread thread_;
    int faultPlanVersion_ = 0;
};

// A description of one file for create-recording.
nlohmann::json describedFile(const std::string& filename, std::int64_t filesize,
                             const std::string& type);
// An UploadInfoDto body with these files.
nlohmann::json uploadInfo(const std::vector<nlohmann::json>& files);
// `count` bytes that differ from offset to offset (so a misplaced byte shows).
std::string patternBytes(std::size_t count, unsigned seed = 1);

}  // namespace mws::test
