/*
 * Implements the upload service: two JSON requests tracked by id so they can be cancelled, and the
 * chunked upload of a recording's files. uploadFiles makes one UploadRun per call and one
 * FileUpload per file that has an address. startFileUpload queues one ChunkJob per range on the
 * serial queue. Each job reads its bytes, hands them to sendChunk on the main loop, and blocks on
 * its ticket until chunkFinished signals it. A file's chunks group yields its onResult, which
 * leaves the run's files group, and that group's notify schedules finishRun.
 */
#include "Marlowind/Service/Upload/UploadService.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "Foundation/Concurrency/Debounce.h"
#include "Marlowind/Service/Http/UploadRequest.h"
#include "Marlowind/Service/Upload/ChunkReader.h"
#include "Marlowind/Service/Upload/LogText.h"
#include "Marlowind/Service/Upload/UploadAddress.h"
#include "Marlowind/Service/Upload/UploadProgress.h"
#include "Marlowind/Service/UploadFileInfoEndpoint.h"

namespace mw {

// One call of uploadFiles: its callbacks, the declared total and the group of its files.
struct UploadService::UploadRun {
    explicit UploadRun(fnd::MainLoop& mainLoop) : files(mainLoop) {}
    UploadCompletion completion;
    ProgressCallback progress;
    std::int64_t totalBytes = 0;
    MainDispatchGroup files;
    // finishRun, the destructor and the report given when the service is gone all check and set
    // this flag, so those three paths give one final report between them.
    bool reported = false;  // the final report has been given
};

// One file being sent: where from, where to, and the group of its chunks.
struct UploadService::FileUpload {
    FileUpload(fnd::MainLoop& mainLoop, std::string fileName, std::filesystem::path filePath,
               Url url, std::string urlText, std::int64_t declared)
        : name(std::move(fileName)),
          path(std::move(filePath)),
          address(std::move(url)),
          addressText(std::move(urlText)),
          declaredSize(declared),
          chunks(mainLoop) {}
    std::string name;
    std::filesystem::path path;
    Url address;
    std::string addressText;
    std::int64_t declaredSize;
    std::int64_t byteCount = 0;
    // A chunk that failed for good leaves a hole on the service, whatever the later chunks do.
    bool hasFailedChunk = false;
    // Entered once per chunk and left 0.5 s after that chunk's result; its notify yields the
    // file's result.
    MainDispatchGroup chunks;
    // Set by uploadFiles to record the result and leave the run's group; the destructor clears it.
    std::function<void(bool)> onResult;
};

// One queued chunk and the ticket its job waits on.
struct UploadService::ChunkJob {
    std::shared_ptr<UploadRun> run;
    std::shared_ptr<FileUpload> file;
    ChunkRange range;
    std::vector<HttpHeader> headers;
    std::shared_ptr<UploadJobGate::Ticket> ticket;
};

std::shared_ptr<UploadService> UploadService::make(std::shared_ptr<HttpSession> session,
                                                   std::shared_ptr<KeychainProtocol> keychain,
                                                   fnd::MainLoop& mainLoop,
                                                   std::shared_ptr<fnd::LogProtocol> logger) {
    // The passkey lets make_shared reach the public constructor while only make can name Passkey,
    // so every service is shared-owned and weak_from_this works.
    return std::make_shared<UploadService>(Passkey{}, std::move(session), std::move(keychain),
                                           mainLoop, std::move(logger));
}

UploadService::UploadService(Passkey, std::shared_ptr<HttpSession> session,
                             std::shared_ptr<KeychainProtocol> keychain, fnd::MainLoop& mainLoop,
                             std::shared_ptr<fnd::LogProtocol> logger)
    : BaseNetworkClient(std::move(session), std::move(keychain)),
      mainLoop_(mainLoop),
      logger_(std::move(logger)) {}

UploadService::~UploadService() {
    // Closing the gate first lets queued jobs return without reading and wakes the job blocked in
    // wait, so the serial queue can end its worker when it is destroyed.
    gate_->close();
    for (auto& [id, handle] : requests_) {
        handle.cancel();
    }
    for (const auto& run : runs_) {
        if (!run->reported) {
            run->reported = true;
            // The report goes through the main loop with a copy of the completion, so it runs
            // after the service is gone.
            mainLoop_.async([completion = run->completion] { completion(false); });
        }
        run->files.cancel();
    }
    for (const auto& weakFile : files_) {
        if (const auto file = weakFile.lock()) {
            file->chunks.cancel();
            file->onResult = nullptr;
        }
    }
}

// Requests.

void UploadService::fetchWorkspaces(WorkspacesCompletion completion) {
    fetchWorkspacesResult([completion = std::move(completion)](
                              const NetworkResult<std::vector<UploadWorkspaceInfoDto>>& result) {
        // Any failure collapses to nullopt here; only the Result variant keeps the reason.
        if (const auto* list = std::get_if<std::vector<UploadWorkspaceInfoDto>>(&result)) {
            completion(*list);
        } else {
            completion(std::nullopt);
        }
    });
}

void UploadService::fetchWorkspacesResult(
    std::function<void(const NetworkResult<std::vector<UploadWorkspaceInfoDto>>&)> completion) {
    const auto prepared = prepare(UploadFileInfoEndpoint::workspace());
    using Outcome = PreparedRequest::Outcome;
    // Without a session the answer is an empty workspace list, reported as success, and no request
    // is sent.
    if (prepared.outcome == Outcome::noSession) {
        completion(std::vector<UploadWorkspaceInfoDto>{});
        return;
    }
    if (prepared.outcome == Outcome::invalidUrl) {
        completion(NetworkError::invalidUrl);
        return;
    }
    sendTracked(*prepared.request,
                [completion = std::move(completion)](UploadService&, const DataResponse& response) {
                    completion(handleResponse<std::vector<UploadWorkspaceInfoDto>>(response));
                });
}

void UploadService::createRecording(const UploadInfoDto& info, const std::string& uid,
                                    CreateRecordingCompletion completion) {
    createRecordingResult(
        info, uid,
        [completion = std::move(completion)](const NetworkResult<UploadFilesInfoDto>& result) {
            if (const auto* answer = std::get_if<UploadFilesInfoDto>(&result)) {
                completion(*answer);
            } else {
                completion(std::nullopt);
            }
        });
}

void UploadService::createRecordingResult(
    const UploadInfoDto& info, const std::string& uid,
    std::function<void(const NetworkResult<UploadFilesInfoDto>&)> completion) {
    const auto prepared = prepare(UploadFileInfoEndpoint::createRecording(info, uid));
    // Every outcome other than ready, including a missing session, is reported as invalidUrl.
    if (prepared.outcome != PreparedRequest::Outcome::ready) {
        completion(NetworkError::invalidUrl);
        return;
    }
    sendTracked(*prepared.request, [completion = std::move(completion)](
                                       UploadService& self, const DataResponse& response) {
        const auto result = handleResponse<UploadFilesInfoDto>(response);
        // Any failed answer clears the stored session id and the current user.
        if (!isSuccess(result)) {
            self.keychain().setSessionId(std::nullopt);
            self.keychain().setCurrentUser(std::nullopt);
        }
        completion(result);
    });
}

void UploadService::sendTracked(
    const HttpRequest& request,
    std::function<void(UploadService&, const DataResponse&)> onResponse) {
    const std::uint64_t id = nextRequestId_++;
    std::weak_ptr<UploadService> weakSelf = weak_from_this();
    requests_[id] = session().send(
        request, [weakSelf, id, onResponse = std::move(onResponse)](const DataResponse& response) {
            const auto self = weakSelf.lock();
            // When the service is gone the answer is dropped and onResponse never runs.
            if (!self) {
                return;
            }
            // The handle is erased before the callback runs, and the callback may send a new
            // tracked request.
            self->forgetRequest(id);
            onResponse(*self, response);
        });
}

void UploadService::forgetRequest(std::uint64_t id) {
    requests_.erase(id);
}

// The upload.

void UploadService::uploadFiles(const std::filesystem::path& folder, const UploadInfoDto& info,
                                const std::vector<UploadFilesInfoDataDto>& uploads,
                                UploadCompletion completion, ProgressCallback progress) {
    std::vector<std::string> names;
    names.reserve(info.files.size());
    for (const auto& file : info.files) {
        names.push_back(file.filename);
    }
    logger_->info("preparing files upload " + describeStringList(names));
    // Every described file starts as succeeded. Its entry is later overwritten by its own result,
    // and finishRun clears the map.
    for (const auto& name : names) {
        uploadResult_[name] = true;
    }
    auto run = std::make_shared<UploadRun>(mainLoop_);
    run->completion = std::move(completion);
    run->progress = std::move(progress);
    for (const auto& file : info.files) {
        // The declared sizes add up to the total that overallPercentage divides by, including
        // files that later get no address.
        run->totalBytes += file.filesize;
    }
    // Runs that are already reported are dropped, so runs_ keeps the unreported runs plus this
    // one.
    runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                               [](const auto& earlier) { return earlier->reported; }),
                runs_.end());
    runs_.push_back(run);

    for (const auto& file : info.files) {
        auto address = uploadAddressFor(file.filename, uploads);
        if (!address) {
            // A file with no usable address reports false to the completion at once and never
            // enters the group, so the run does not wait for it.
            run->completion(false);
            uploadResult_[file.filename] = false;
            continue;
        }
        logger_->info("prepared " + file.filename +
                      " to upload to url: " + redactedUploadAddress(address->text));
        auto fileUpload =
            std::make_shared<FileUpload>(mainLoop_, file.filename, folder / file.filename,
                                         address->url, address->text, file.filesize);
        // The group is entered before startFileUpload because a file that fails its check calls
        // onResult, and so leaves the group, before that call returns.
        run->files.enter();
        files_.erase(std::remove_if(files_.begin(), files_.end(),
                                    [](const auto& earlier) { return earlier.expired(); }),
                     files_.end());
        files_.push_back(fileUpload);
        std::weak_ptr<UploadService> weakSelf = weak_from_this();
        fileUpload->onResult = [weakSelf, run, name = file.filename](bool result) {
            if (const auto self = weakSelf.lock()) {
                // The result is stored only while the service lives, and the run's group is left
                // either way.
                self->uploadResult_[name] = result;
            }
            run->files.leave();
        };
        startFileUpload(run, fileUpload);
    }

    fnd::MainLoop& mainLoop = mainLoop_;
    std::weak_ptr<UploadService> weakSelf = weak_from_this();
    run->files.notify([weakSelf, run, &mainLoop] {
        fnd::Debounce debounce(mainLoop, kFinalReportDelaySeconds);
        // The final report is delayed on the main loop by kFinalReportDelaySeconds through a
        // Debounce.
        debounce.call([weakSelf, run] {
            if (const auto self = weakSelf.lock()) {
                self->finishRun(run);
            } else if (!run->reported) {
                run->reported = true;
                run->completion(false);
            }
        });
    });
}

void UploadService::finishRun(const std::shared_ptr<UploadRun>& run) {
    if (run->reported) {
        return;
    }
    run->reported = true;
    // Success needs every entry to be true, including entries for files marked false for lacking
    // an address. For example, a=true and b=false gives false.
    const bool success = std::none_of(uploadResult_.begin(), uploadResult_.end(),
                                      [](const auto& entry) { return !entry.second; });
    run->completion(success);
    uploadResult_.clear();
    logger_->info("finished upload");
}

void UploadService::startFileUpload(const std::shared_ptr<UploadRun>& run,
                                    const std::shared_ptr<FileUpload>& file) {
    if (const auto problem = ChunkReader::checkFile(file->path, file->declaredSize)) {
        logger_->error("error upload " + file->name + ": " + *problem);
        // The file is not sent: no chunk is queued, and the run's group is left through onResult.
        file->onResult(false);
        return;
    }
    logger_->info("finishing upload " + file->name +
                  " to url: " + redactedUploadAddress(file->addressText));
    // These two are shared by all files, so each file start resets the success flag and the
    // per-chunk progress.
    isUploadedSuccess_ = true;
    uploadingProgress_.clear();
    file->byteCount = file->declaredSize;
    for (const ChunkRange& range : ChunkPlan::ranges(file->byteCount)) {
        file->chunks.enter();
        // Each range starts at 0 bytes in the progress map and gets its own ticket, plus headers
        // built from the range and the file's total.
        uploadingProgress_[range] = 0;
        auto job = std::make_shared<ChunkJob>();
        job->run = run;
        job->file = file;
        job->range = range;
        job->headers = ChunkPlan::headers(range, file->byteCount);
        job->ticket = gate_->makeTicket();
        logger_->info("finishing upload " + file->name + " chunk: " + range.text());
        queueChunk(job);
    }
    std::weak_ptr<UploadService> weakSelf = weak_from_this();
    file->chunks.notify([weakSelf, file] {
        const auto self = weakSelf.lock();
        if (!self) {
            file->onResult(false);
            return;
        }
        self->logger_->info("finished upload " + file->name);
        // The result needs both the last chunk's outcome in isUploadedSuccess_ and no failed
        // chunk. For example, chunk 1 failed and chunk 2 accepted gives false.
        const bool result = self->isUploadedSuccess_ && !file->hasFailedChunk;
        self->uploadingProgress_.clear();
        file->onResult(result);
    });
}

void UploadService::queueChunk(const std::shared_ptr<ChunkJob>& job) {
    // The serial queue runs one job at a time, and each job blocks in wait until it is released,
    // so only one chunk is read and sent at once.
    uploadingSerialQueue_.async(
        [gate = gate_, weakSelf = weak_from_this(), job, &mainLoop = mainLoop_] {
            if (gate->isClosed()) {
                return;  // the service is gone
            }
            // Read here, on the queue, when the chunk's turn has come.
            auto bytes = ChunkReader::read(job->file->path, job->range);
            // sendChunk runs on the main loop. If the service is gone, the job's own ticket is
            // signalled so that the wait below returns.
            mainLoop.async([weakSelf, gate, job, bytes = std::move(bytes)]() mutable {
                if (const auto self = weakSelf.lock()) {
                    self->sendChunk(job, std::move(bytes));
                } else {
                    gate->signal(job->ticket);
                }
            });
            gate->wait(job->ticket);
        });
}

void UploadService::sendChunk(const std::shared_ptr<ChunkJob>& job,
                              std::shared_ptr<std::string> bytes) {
    // A null buffer means the read failed. It counts as a failed chunk and still goes through
    // chunkFinished, so the group is left and the ticket signalled.
    if (!bytes) {
        chunkFinished(job, false);
        return;
    }
    HttpRequest request{HttpMethod::put, job->file->address, job->headers, std::move(bytes)};
    const std::uint64_t id = nextRequestId_++;
    std::weak_ptr<UploadService> weakSelf = weak_from_this();
    // Both callbacks hold the service weakly. If the service is gone, the result is ignored and
    // the closed gate releases the job.
    requests_[id] = UploadRequest::start(
        sessionPointer(), std::move(request), UploadInterceptor{},
        [weakSelf, job](double fraction) {
            if (const auto self = weakSelf.lock()) {
                self->chunkProgressed(*job, fraction);
            }
        },
        [weakSelf, job, id](bool accepted) {
            if (const auto self = weakSelf.lock()) {
                self->forgetRequest(id);
                self->chunkFinished(job, accepted);
            }
        });
}

void UploadService::chunkProgressed(const ChunkJob& job, double fraction) {
    const std::string& name = job.file->name;
    // Example: an 8388608-byte chunk at 0.5 counts 4194304 bytes. With a file byteCount and
    // declared size of 20971520, that is 20 percent, so the file counts 4194304. Against a run
    // total of 41943040 that reports 10.
    uploadingProgress_[job.range] = UploadProgress::chunkBytes(job.range.byteCount(), fraction);
    logger_->debug("progress upload " + name + " chunk " + job.range.text() + ": " +
                   describeDouble(fraction));
    std::int64_t chunkSum = 0;
    for (const auto& [range, bytes] : uploadingProgress_) {
        chunkSum += bytes;
    }
    totalUploadProgress_[name] =
        UploadProgress::fileBytes(chunkSum, job.file->byteCount, job.file->declaredSize);
    std::int64_t fileSum = 0;
    // Each file keeps its latest count, so the overall sum adds the last count of every file
    // recorded.
    for (const auto& [file, bytes] : totalUploadProgress_) {
        fileSum += bytes;
    }
    if (job.run->progress) {
        job.run->progress(UploadProgress::overallPercentage(fileSum, job.run->totalBytes));
    }
}

void UploadService::chunkFinished(const std::shared_ptr<ChunkJob>& job, bool accepted) {
    const std::string& name = job->file->name;
    const std::string rangeText = job->range.text();
    // isUploadedSuccess_ follows only the latest chunk's outcome, while hasFailedChunk stays set
    // once any chunk fails.
    if (accepted) {
        logger_->info("finished upload " + name + " chunk: " + rangeText);
        isUploadedSuccess_ = true;
    } else {
        logger_->error("error upload " + name + " chunk: " + rangeText +
                       "\nerror: " + defaultDescription(NetworkError::unexpected));
        isUploadedSuccess_ = false;
        job->file->hasFailedChunk = true;
    }
    // The file's group is left before the job is released, so the file's result is taken
    // before the next chunk can answer.
    mainLoop_.asyncAfter(kChunkPauseSeconds, [job, gate = gate_] {
        job->file->chunks.leave();
        gate->signal(job->ticket);
    });
}

}  // namespace mw
