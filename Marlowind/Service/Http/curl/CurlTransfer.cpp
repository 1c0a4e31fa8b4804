/*
 * Configures one easy handle from a request and implements its libcurl callbacks. onWrite collects
 * the answer up to a limit, onRead feeds a PUT body, and onProgress aborts cancelled transfers and
 * posts throttled upload progress. A transfer ends either through deliver, which posts to the main
 * loop, or through completeCancelled, which calls the handler on the current thread. Posted
 * closures check the handle and the session's alive flag before running.
 */
#include "Marlowind/Service/Http/curl/CurlTransfer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace mw {
namespace {

// Progress is handed to the main loop in steps of at least this much, and always at the end,
// so a fast transfer does not flood the loop.
constexpr double kProgressStep = 0.01;

}  // namespace

CurlTransfer::CurlTransfer(HttpRequest request, HttpSession::ResponseHandler onResponse,
                           HttpSession::ProgressHandler onUploadProgress, RequestHandle handle)
    : request_(std::move(request)),
      onResponse_(std::move(onResponse)),
      onUploadProgress_(std::move(onUploadProgress)),
      handle_(std::move(handle)) {}

bool CurlTransfer::configure(const CurlCookieStore& cookies, const std::string& caFile,
                             Limits limits) {
    easy_.reset(curl_easy_init());
    if (!easy_) {
        return false;
    }
    CURL* easy = easy_.get();
    maximumResponseBytes_ = limits.maximumResponseBytes;
    curl_easy_setopt(easy, CURLOPT_URL, request_.url.string().c_str());
    applySecureTransferOptions(easy, caFile, limits.connectTimeoutSeconds,
                               limits.idleTimeoutSeconds, errorBuffer_.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    cookies.attach(easy);
    configureMethod();
    for (const auto& [name, value] : request_.headers) {
        const std::string line = name + ": " + value;
        appendCurlHeader(headers_, line.c_str());
    }
    // Neither "Expect: 100-continue" nor a form content type: the request carries only its own
    // headers.
    appendCurlHeader(headers_, "Expect:");
    if (request_.method == HttpMethod::post && !request_.body) {
        appendCurlHeader(headers_, "Content-Type:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get());
    return true;
}

void CurlTransfer::configureMethod() {
    CURL* easy = easy_.get();
    const std::string* body = request_.body.get();
    switch (request_.method) {
        case HttpMethod::get:
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            break;
        case HttpMethod::post:
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // libcurl reads POSTFIELDS from this pointer during the transfer without copying it,
            // so the body stays in request_; a missing body sends zero bytes from an empty
            // literal.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body ? body->size() : 0));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->data() : "");
            break;
        case HttpMethod::put:
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CurlTransfer::onRead);
            curl_easy_setopt(easy, CURLOPT_READDATA, this);
            // The size tells libcurl how many bytes onRead will supply; with no body it is 0 and
            // the upload is empty.
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE,
                             static_cast<curl_off_t>(body ? body->size() : 0));
            break;
    }
}

std::size_t CurlTransfer::onWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t bytes = size * count;
    // Example with the default limit of 16,777,216 bytes: 16,777,000 kept plus a 500-byte chunk
    // exceeds it, so the chunk is refused and the flag lets deliver name the cause.
    if (transfer->received_.size() + bytes > transfer->maximumResponseBytes_) {
        transfer->responseTooLarge_ = true;
        return 0;  // makes libcurl fail the transfer
    }
    transfer->received_.append(data, bytes);
    return bytes;
}

std::size_t CurlTransfer::onRead(char* buffer, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (!transfer->request_.body) {
        return 0;
    }
    const std::string& body = *transfer->request_.body;
    // Copies at most what remains. A 10,000-byte body and a 16,384-byte buffer give 10,000 on the
    // first call and 0 on the next, which libcurl takes as the end of the upload.
    const std::size_t bytes = std::min(size * count, body.size() - transfer->readOffset_);
    std::memcpy(buffer, body.data() + transfer->readOffset_, bytes);
    transfer->readOffset_ += bytes;
    return bytes;
}

int CurlTransfer::onProgress(void* self, curl_off_t /*downloadTotal*/, curl_off_t /*downloadNow*/,
                             curl_off_t uploadTotal, curl_off_t uploadNow) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    // Checked before anything else, so a cancelled transfer is aborted even when nobody wants
    // progress.
    if (transfer->handle_.isCancelled()) {
        return 1;  // aborts the transfer at once
    }
    if (!transfer->onUploadProgress_ || transfer->progressLoop_ == nullptr || uploadTotal <= 0) {
        return 0;
    }
    const double fraction = static_cast<double>(uploadNow) / static_cast<double>(uploadTotal);
    const bool finished = uploadNow >= uploadTotal;
    const bool stepped = fraction - transfer->lastReportedFraction_ >= kProgressStep;
    // Example with 1,000 bytes to send and 0.503 last reported: 510 sent gives a step of 0.007 and
    // nothing is posted, 520 gives 0.017 and is posted, and 1,000 is posted as finished whatever
    // the step. The last fraction starts at -1, so the first report is never held back.
    if (fraction <= transfer->lastReportedFraction_ || (!finished && !stepped)) {
        return 0;
    }
    transfer->lastReportedFraction_ = fraction;
    // The handler, handle and alive flag are copied into the closure, so it never touches the
    // transfer, which may be destroyed before the main loop runs it.
    transfer->progressLoop_->async([handler = transfer->onUploadProgress_,
                                    handle = transfer->handle_, alive = transfer->sessionAlive_,
                                    fraction] {
        if (!handle.isCancelled() && alive->load()) {
            handler(fraction);
        }
    });
    return 0;
}

void CurlTransfer::deliver(fnd::MainLoop& mainLoop, CURLcode result) {
    DataResponse response;
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    // Status 0 means no response line arrived, for example after a failed connect, and no response
    // is attached.
    if (status > 0) {
        response.response = HttpUrlResponse{static_cast<int>(status)};
    }
    if (result != CURLE_OK) {
        std::string message = curl_easy_strerror(result);
        if (responseTooLarge_) {
            message += ": answer larger than allowed";
        } else if (errorBuffer_[0] != '\0') {
            message += ": ";
            message += errorBuffer_.data();
        }
        response.error = std::move(message);
    }
    if (!received_.empty()) {
        response.data = std::move(received_);
    }
    // The closure takes the handler and the response, so the transfer may be destroyed before the
    // main loop runs it.
    mainLoop.async([handler = std::move(onResponse_), handle = handle_, alive = sessionAlive_,
                    response = std::move(response)] {
        if (!handle.isCancelled() && alive->load()) {
            handler(response);
        }
    });
}

void CurlTransfer::completeCancelled(const char* error) {
    // Returns at once when the caller cancelled the request or its handler has already been handed
    // on.
    if (handle_.isCancelled() || !onResponse_) {
        return;
    }
    handle_.cancel();  // nothing of this transfer may run after its completion
    DataResponse response;
    response.error = error;
    const auto handler = std::move(onResponse_);
    onResponse_ = nullptr;
    handler(response);
}

}  // namespace mw
