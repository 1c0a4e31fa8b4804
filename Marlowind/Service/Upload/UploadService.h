#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/SerialQueue.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Marlowind/Service/BaseNetworkClient.h"
#include "Marlowind/Service/Upload/ChunkPlan.h"
#include "Marlowind/Service/Upload/MainDispatchGroup.h"
#include "Marlowind/Service/Upload/UploadJobGate.h"
#include "Marlowind/Service/Upload/UploadServiceProtocol.h"

namespace mw {

// The upload of a recording to the service. Files are checked and their chunks queued all at
// once; the chunks then go out strictly one after another on the serial queue "serialQueue",
// each job reading its 8 MiB from disk when it runs (so memory does not grow with the
// recording), sending it through the upload interceptor and blocking until the main loop
// signals it 0.5 s after the chunk's result. The final report comes 0.3 s after the last file.
//
// Made with make(): main-loop work holds the service weakly. Destroying it cancels the request
// under way, releases and ends the queued chunk jobs, and reports false to an unfinished
// upload's completion.
//
// THREADING CONTRACT: main thread only (the chunk jobs run on the service's own queue and
// touch nothing but the gate, the file and the main loop); completions and progress run on the
// main loop, which must outlive the service.
class UploadService final : public UploadServiceProtocol,
                            public BaseNetworkClient,
                            public std::enable_shared_from_this<UploadService> {
    struct Passkey {};

public:
    static constexpr double kChunkPauseSeconds = 0.5;
    static constexpr double kFinalReportDelaySeconds = 0.3;

    static std::shared_ptr<UploadService> make(std::shared_ptr<HttpSession> session,
                                               std::shared_ptr<KeychainProtocol> keychain,
                                               fnd::MainLoop& mainLoop,
                                               std::shared_ptr<fnd::LogProtocol> logger);
    UploadService(Passkey, std::shared_ptr<HttpSession> session,
                  std::shared_ptr<KeychainProtocol> keychain, fnd::MainLoop& mainLoop,
                  std::shared_ptr<fnd::LogProtocol> logger);
    ~UploadService() override;
    UploadService(const UploadService&) = delete;
    UploadService& operator=(const UploadService&) = delete;

    void fetchWorkspaces(WorkspacesCompletion completion) override;
    void createRecording(const UploadInfoDto& info, const std::string& uid,
                         CreateRecordingCompletion completion) override;
    void uploadFiles(const std::filesystem::path& folder, const UploadInfoDto& info,
                     const std::vector<UploadFilesInfoDataDto>& uploads,
                     UploadCompletion completion, ProgressCallback progress) override;

    // The same two requests with the reason of a failure, for the command line.
    void fetchWorkspacesResult(
        std::function<void(const NetworkResult<std::vector<UploadWorkspaceInfoDto>>&)> completion);
    void createRecordingResult(
        const UploadInfoDto& info, const std::string& uid,
        std::function<void(const NetworkResult<UploadFilesInfoDto>&)> completion);

    // Read by tests.
    const std::map<std::string, std::int64_t>& totalUploadProgress() const {
        return totalUploadProgress_;
    }

private:
    struct UploadRun;
    struct FileUpload;
    struct ChunkJob;

    void prepareFile(const std::shared_ptr<UploadRun>& run, const UploadFileInfoDto& file,
                     const std::vector<UploadFilesInfoDataDto>& uploads);
    void startFileUpload(const std::shared_ptr<UploadRun>& run,
                         const std::shared_ptr<FileUpload>& file);
    void queueChunk(const std::shared_ptr<ChunkJob>& job);
    void sendChunk(const std::shared_ptr<ChunkJob>& job, std::shared_ptr<std::string> bytes);
    void chunkProgressed(const ChunkJob& job, double fraction);
    void chunkFinished(const std::shared_ptr<ChunkJob>& job, bool accepted);
    void finishRun(const std::shared_ptr<UploadRun>& run);
    // Sends `request`, keeping its handle until the answer, which reaches `onResponse` only
    // while the service is alive (dropping the service cancels what is in flight).
    void sendTracked(const HttpRequest& request,
                     std::function<void(UploadService&, const DataResponse&)> onResponse);
    void forgetRequest(std::uint64_t id);

    fnd::MainLoop& mainLoop_;
    std::shared_ptr<fnd::LogProtocol> logger_;
    std::shared_ptr<UploadJobGate> gate_ = std::make_shared<UploadJobGate>();

    bool isUploadedSuccess_ = true;
    std::map<std::string, std::int64_t> totalUploadProgress_;
    std::map<ChunkRange, std::int64_t> uploadingProgress_;
    std::map<std::string, bool> uploadResult_;

    std::vector<std::shared_ptr<UploadRun>> runs_;
    std::vector<std::weak_ptr<FileUpload>> files_;     // torn down with the service
    std::map<std::uint64_t, RequestHandle> requests_;  // in flight, cancelled with the service
    std::uint64_t nextRequestId_ = 0;

    // Last member: destroyed first, so its worker ends while everything above still exists.
    fnd::SerialQueue uploadingSerialQueue_{"serialQueue"};
};

}  // namespace mw
