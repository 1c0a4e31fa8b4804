/*
 * Runs every HTTP transfer on one worker thread. send() queues a transfer under the mutex, and the
 * worker moves queued transfers onto the multi handle, drives them and hands finished ones to the
 * main loop. The mutex guards only the queue and the run state; the active list is the worker's
 * alone until the destructor has joined it.
 */
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"

#include <stdexcept>
#include <utility>

#include "Marlowind/Service/Http/curl/CurlTransfer.h"

namespace mw {
namespace {

// How long the worker sleeps in the poll when nothing wakes it; cancellations and new
// requests wake it at once.
constexpr int kPollTimeoutMilliseconds = 1000;

}  // namespace

CurlHttpSession::CurlHttpSession(fnd::MainLoop& mainLoop, Configuration configuration)
    : mainLoop_(mainLoop), configuration_(std::move(configuration)) {
    ensureCurlGlobalInit();
    multi_.reset(curl_multi_init());
    if (!multi_) {
        throw std::runtime_error("curl_multi_init failed");
    }
    // The Waker gets the multi handle only once it exists, so a wake before this point does
    // nothing.
    waker_->multi = multi_.get();
    worker_ = std::thread([this] { workerLoop(); });
}

CurlHttpSession::~CurlHttpSession() {
    // Cleared first, so any answer or progress already posted to the main loop finds the session
    // gone and drops itself.
    alive_->store(false);
    std::vector<std::unique_ptr<CurlTransfer>> queued;
    {
        std::lock_guard lock(mutex_);
        // Setting stopping under the same lock that takes the queue means send() can no longer add
        // a transfer that nobody would complete.
        runState_ = RunState::stopping;
        queued.swap(incoming_);
    }
    wake();
    worker_.join();
    {
        std::lock_guard lock(waker_->mutex);
        // Request handles can outlive the session; with multi cleared, their wake calls do nothing
        // instead of reaching a freed multi handle.
        waker_->multi = nullptr;
    }
    for (auto& transfer : active_) {
        curl_multi_remove_handle(multi_.get(), transfer->easy());
        transfer->completeCancelled(kCancelledError);
    }
    active_.clear();
    for (auto& transfer : queued) {
        transfer->completeCancelled(kCancelledError);
    }
}

RequestHandle CurlHttpSession::send(HttpRequest request, ResponseHandler onResponse,
                                    ProgressHandler onUploadProgress) {
    // The callable holds the Waker by shared pointer rather than the session, so a handle that
    // outlives the session still calls something valid.
    RequestHandle handle = RequestHandle::make([waker = waker_] { waker->wake(); });
    auto transfer = std::make_unique<CurlTransfer>(std::move(request), std::move(onResponse),
                                                   std::move(onUploadProgress), handle);
    {
        std::lock_guard lock(mutex_);
        if (runState_ != RunState::running) {
            // While stopping, the transfer is destroyed here with its handler never run, and the
            // caller still gets a handle.
            return handle;
        }
        incoming_.push_back(std::move(transfer));
    }
    wake();
    return handle;
}

void CurlHttpSession::wake() {
    waker_->wake();
}

void CurlHttpSession::Waker::wake() {
    std::lock_guard lock(mutex);
    if (multi != nullptr) {
        curl_multi_wakeup(multi);
    }
}

void CurlHttpSession::workerLoop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (runState_ == RunState::stopping) {
                return;
            }
        }
        startIncoming();
        dropCancelled();
        int running = 0;
        curl_multi_perform(multi_.get(), &running);
        finishDone();
        // Returns after at most a second, or as soon as curl_multi_wakeup is called, so new or
        // cancelled requests are seen on the next pass.
        curl_multi_poll(multi_.get(), nullptr, 0, kPollTimeoutMilliseconds, nullptr);
    }
}

void CurlHttpSession::startIncoming() {
    std::vector<std::unique_ptr<CurlTransfer>> incoming;
    {
        std::lock_guard lock(mutex_);
        incoming.swap(incoming_);
    }
    const CurlTransfer::Limits limits{configuration_.connectTimeoutSeconds,
                                      configuration_.idleTimeoutSeconds,
                                      configuration_.maximumResponseBytes};
    for (auto& transfer : incoming) {
        // A request cancelled before it started is skipped and destroyed with the local vector;
        // its handler never runs.
        if (transfer->handle().isCancelled()) {
            continue;
        }
        transfer->progressLoop_ = &mainLoop_;
        transfer->sessionAlive_ = alive_;
        if (!transfer->configure(cookieStore_, configuration_.caFile, limits)) {
            transfer->deliver(mainLoop_, CURLE_FAILED_INIT);
            continue;
        }
        curl_multi_add_handle(multi_.get(), transfer->easy());
        active_.push_back(std::move(transfer));
    }
}

void CurlHttpSession::dropCancelled() {
    for (auto it = active_.begin(); it != active_.end();) {
        if ((*it)->handle().isCancelled()) {
            // Removed from the multi before erase destroys the transfer and its easy handle; no
            // handler is called.
            curl_multi_remove_handle(multi_.get(), (*it)->easy());
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
}

void CurlHttpSession::finishDone() {
    int remaining = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &remaining)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        for (auto it = active_.begin(); it != active_.end(); ++it) {
            if ((*it)->easy() == easy) {
                // The finished handle is matched by pointer, removed from the multi and delivered
                // before erase destroys the transfer that owns it.
                curl_multi_remove_handle(multi_.get(), easy);
                (*it)->deliver(mainLoop_, result);
                active_.erase(it);
                break;
            }
        }
    }
}

}  // namespace mw
