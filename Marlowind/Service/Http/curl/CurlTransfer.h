#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/Service/Http/HttpSession.h"
#include "Marlowind/Service/Http/curl/CurlCookieStore.h"
#include "Marlowind/Service/Http/curl/CurlHandles.h"

namespace mw {

// One request on its libcurl easy handle: the options, the body being sent, the answer being
// received, and the hand-over of progress and the response to the main loop.
//
// THREADING CONTRACT: built on any thread, then used only by the session's worker thread; the
// handlers run on the main loop.
class CurlTransfer {
public:
    struct Limits {
        long connectTimeoutSeconds;
        long idleTimeoutSeconds;
        std::size_t maximumResponseBytes;
    };

    CurlTransfer(HttpRequest request, HttpSession::ResponseHandler onResponse,
                 HttpSession::ProgressHandler onUploadProgress, RequestHandle handle);

    // Sets every option; false when the handle cannot be made.
    bool configure(const CurlCookieStore& cookies, const std::string& caFile, Limits limits);

    CURL* easy() const { return easy_.get(); }
    const RequestHandle& handle() const { return handle_; }

    // Posts the outcome of the finished transfer to the main loop (unless cancelled, or the
    // session is gone by the time it runs there).
    void deliver(fnd::MainLoop& mainLoop, CURLcode result);
    // Completes the transfer at once, on the calling thread, with `error` (unless its caller
    // cancelled it); then nothing more of it is delivered.
    void completeCancelled(const char* error);

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloadNow,
                          curl_off_t uploadTotal, curl_off_t uploadNow);

    void configureMethod();

    HttpRequest request_;
    HttpSession::ResponseHandler onResponse_;
    HttpSession::ProgressHandler onUploadProgress_;
    RequestHandle handle_;
    fnd::MainLoop* progressLoop_ = nullptr;
    std::shared_ptr<std::atomic<bool>> sessionAlive_ = std::make_shared<std::atomic<bool>>(true);

    CurlEasyHandle easy_;
    CurlSlist headers_;
    std::size_t readOffset_ = 0;
    std::string received_;
    std::size_t maximumResponseBytes_ = 0;
    bool responseTooLarge_ = false;
    double lastReportedFraction_ = -1.0;
    std::array<char, CURL_ERROR_SIZE> errorBuffer_{};

    friend class CurlHttpSession;
};

}  // namespace mw
