/*
 * Runs each download on a thread of its own. start() fills a Transfer that is shared by the
 * download object, the thread and every step posted to the main loop. The thread creates the file
 * and repeats libcurl requests from the byte count already written, resuming or starting over as
 * download() decides. It posts length, data and finish steps to the main loop. One atomic flag
 * carries cancellation both ways: the progress callback aborts curl with it, and each posted step
 * checks it before running.
 */
#include "Marlowind/Update/Framework/curl/CurlArchiveDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>

#include "Marlowind/Service/Http/curl/CurlHandles.h"

namespace mw {
namespace {

// Data is handed to the main loop in steps of at least this many bytes, and at the end.
constexpr std::uint64_t kReportStepBytes = 64 * 1024;

// The state one download's thread shares with its handle.
struct Transfer : std::enable_shared_from_this<Transfer> {
    fnd::MainLoop* mainLoop = nullptr;
    CurlArchiveDownloader::Configuration configuration;
    std::string url;
    std::filesystem::path file;
    std::optional<std::uint64_t> expectedLength;
    ArchiveDownloader::Handlers handlers;
    std::atomic<bool> cancelled{false};

    // Worker thread only.
    int fd = -1;
    std::uint64_t written = 0;
    std::uint64_t unreported = 0;
    bool tooLong = false;
    bool lengthAnnounced = false;
    bool writeFailed = false;
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};

    void post(std::function<void()> step) {
        // Holding `self` keeps the Transfer alive until the main loop runs the step, even after
        // the download object is gone. A step that reaches the main loop after cancellation is
        // dropped.
        mainLoop->async([self = shared_from_this(), step = std::move(step)] {
            if (!self->cancelled.load()) {
                step();
            }
        });
    }

    void reportData() {
        if (unreported == 0) {
            return;
        }
        const std::uint64_t bytes = unreported;
        unreported = 0;
        post([self = shared_from_this(), bytes] {
            if (self->handlers.onData) {
                self->handlers.onData(bytes);
            }
        });
    }

    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const std::size_t bytes = size * count;
        // Returning fewer bytes than given makes libcurl stop the transfer with an error, and
        // tooLong lets describe() name the cause. With 1000 expected and 900 written, a 200-byte
        // chunk fails before any of it is written.
        if (transfer->expectedLength && transfer->written + bytes > *transfer->expectedLength) {
            transfer->tooLong = true;
            return 0;
        }
        std::size_t done = 0;
        // write() may take less than asked, so the loop goes on until the whole chunk is on disk.
        // A zero or negative result fails the chunk.
        while (done < bytes) {
            const ssize_t n = ::write(transfer->fd, data + done, bytes - done);
            if (n <= 0) {
                transfer->writeFailed = true;
                return 0;
            }
            done += static_cast<std::size_t>(n);
        }
        transfer->written += bytes;
        transfer->unreported += bytes;
        // onData is called in batches. With the 64 KiB step, sixteen 4 KiB chunks post one report
        // of 65536 bytes.
        if (transfer->unreported >= kReportStepBytes) {
            transfer->reportData();
        }
        return bytes;
    }

    static int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // A non-zero return makes libcurl abort the transfer, so a cancel takes effect at the next
        // progress callback.
        return static_cast<Transfer*>(context)->cancelled.load() ? 1 : 0;
    }

    // One request from `written` on; the curl result and the status code.
    std::pair<CURLcode, long> request() {
        CurlEasyHandle easy(curl_easy_init());
        if (!easy) {
            return {CURLE_FAILED_INIT, 0};
        }
        CURL* handle = easy.get();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        applySecureTransferOptions(handle, configuration.caFile,
                                   configuration.connectTimeoutSeconds,
                                   configuration.idleTimeoutSeconds, errorBuffer.data());
        curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        // Resuming asks only for the bytes from `written` on, so the file continues where the last
        // attempt stopped.
        if (written > 0) {
            curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(written));
        }
        errorBuffer[0] = '\0';
        const CURLcode result = curl_easy_perform(handle);
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // The length is posted only from a 200 answer, whose content length covers the whole file;
        // a 206 answer carries just the rest. lengthAnnounced keeps this to once per transfer.
        if (!lengthAnnounced && (status == 200 || status == 206)) {
            curl_off_t remaining = -1;
            curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &remaining);
            if (remaining >= 0 && status == 200) {
                lengthAnnounced = true;
                const auto total = static_cast<std::uint64_t>(remaining);
                post([self = shared_from_this(), total] {
                    if (self->handlers.onExpectedLength) {
                        self->handlers.onExpectedLength(total);
                    }
                });
            }
        }
        return {result, status};
    }

    std::string describe(CURLcode result, long status) const {
        // The transfer's own causes are checked first, since after a callback refuses data libcurl
        // reports only a write error.
        if (tooLong) {
            return "the download is longer than announced";
        }
        if (writeFailed) {
            return "cannot write the download";
        }
        if (result == CURLE_HTTP_RETURNED_ERROR) {
            return "the server answered " + std::to_string(status);
        }
        std::string message = curl_easy_strerror(result);
        if (errorBuffer[0] != '\0') {
            message += std::string(": ") + errorBuffer.data();
        }
        return message;
    }

    static bool breaksOffMidway(CURLcode result) {
        return result == CURLE_PARTIAL_FILE || result == CURLE_RECV_ERROR ||
               result == CURLE_OPERATION_TIMEDOUT || result == CURLE_GOT_NOTHING ||
               result == CURLE_SEND_ERROR || result == CURLE_HTTP2_STREAM;
    }

    void run() {
        // O_EXCL fails when the path exists, so an existing file or link is never written into.
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        std::optional<std::string> failure;
        if (fd < 0) {
            failure = "cannot create the download file";
        } else {
            failure = download();
            ::close(fd);
        }
        // Posts the last bytes, those below the report step, before onFinished.
        reportData();
        if (failure || cancelled.load()) {
            std::error_code ignored;
            // A failed or cancelled download leaves no file behind, and an error from the removal
            // is ignored.
            std::filesystem::remove(file, ignored);
        }
        post([self = shared_from_this(), failure] {
            if (self->handlers.onFinished) {
                self->handlers.onFinished(failure);
            }
        });
    }

    std::optional<std::string> download() {
        for (int attempt = 0;; ++attempt) {
            const std::uint64_t before = written;
            auto [result, status] = request();
            if (cancelled.load()) {
                return "the download was cancelled";
            }
            if (result == CURLE_OK) {
                if (expectedLength && written != *expectedLength) {
                    return "the download is shorter than announced";
                }
                return std::nullopt;
            }
            // The server refused the Range after some bytes were written, so the file is emptied
            // and `written` reset. The next request then asks for the whole file.
            if (result == CURLE_RANGE_ERROR && before > 0) {
                // The server sends the whole file again: start over.
                if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
                    return "cannot write the download";
                }
                written = 0;
            } else if (!breaksOffMidway(result) || written == 0 || tooLong) {
                return describe(result, status);
            }
            // Attempts count from 0 and include restarts. With kMaximumResumes at 3, the failing
            // request at attempt 3 ends the download, so there are at most four requests.
            if (attempt >= CurlArchiveDownloader::kMaximumResumes) {
                return describe(result, status);
            }
        }
    }
};

class CurlArchiveDownload final : public ArchiveDownload {
public:
    explicit CurlArchiveDownload(std::shared_ptr<Transfer> transfer)
        : transfer_(std::move(transfer)) {
        thread_ = std::thread([transfer = transfer_] { transfer->run(); });
    }
    // Joining blocks until the worker returns. The flag makes libcurl stop at its next progress
    // callback, and the Transfer lives on in any steps still queued.
    ~CurlArchiveDownload() override {
        transfer_->cancelled = true;
        thread_.join();
    }
    CurlArchiveDownload(const CurlArchiveDownload&) = delete;
    CurlArchiveDownload& operator=(const CurlArchiveDownload&) = delete;

    // Returns at once. The worker then stops, removes the file, and post() drops its finish step.
    void cancel() override { transfer_->cancelled = true; }

private:
    std::shared_ptr<Transfer> transfer_;
    std::thread thread_;
};

}  // namespace

CurlArchiveDownloader::CurlArchiveDownloader(fnd::MainLoop& mainLoop, Configuration configuration)
    : mainLoop_(mainLoop), configuration_(std::move(configuration)) {
    ensureCurlGlobalInit();
}

std::unique_ptr<ArchiveDownload> CurlArchiveDownloader::start(
    const std::string& url, const std::filesystem::path& file,
    std::optional<std::uint64_t> expectedLength, Handlers handlers) {
    auto transfer = std::make_shared<Transfer>();
    transfer->mainLoop = &mainLoop_;
    transfer->configuration = configuration_;
    transfer->url = url;
    transfer->file = file;
    transfer->expectedLength = expectedLength;
    transfer->handlers = std::move(handlers);
    return std::make_unique<CurlArchiveDownload>(std::move(transfer));
}

}  // namespace mw
