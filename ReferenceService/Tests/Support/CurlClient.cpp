/*
 * Sends HTTP requests over one reused libcurl easy handle. Each public method first sets its
 * method-specific options. perform() then adds the URL, headers, callbacks, time-out and optional
 * CA file, runs the transfer synchronously and resets the handle to a plain GET. Body bytes and
 * headers reach an HttpAnswer through callbacks. Upload bodies are read from the caller's string
 * through an UploadSource that lives on the stack for the length of perform().
 */
#include "ReferenceService/Tests/Support/CurlClient.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace mws::test {
namespace {

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Returning the full byte count tells libcurl everything was taken; any other count aborts the
// transfer.
size_t collectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* target) {
    std::string line(data, size * count);
    size_t colon = line.find(':');
    auto* headers = static_cast<std::multimap<std::string, std::string>*>(target);
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();  // a new answer (after 100 Continue): forget the interim one
    } else if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n ") + 1);
        headers->emplace(name, value);
    }
    return size * count;
}

// `body` is borrowed from the caller and must outlive the transfer; `offset` counts bytes already
// handed to libcurl; `hangUp` makes the upload abort instead of end once the body runs out.
struct UploadSource {
    const std::string* body;
    size_t offset;
    bool hangUp;
};

size_t readBody(char* buffer, size_t size, size_t count, void* source) {
    auto* upload = static_cast<UploadSource*>(source);
    size_t left = upload->body->size() - upload->offset;
    // Returning 0 normally ends the upload; with hangUp, an announced 100 bytes for a 10-byte body
    // means 10 bytes go out and then the transfer is aborted.
    if (left == 0 && upload->hangUp) {
        return CURL_READFUNC_ABORT;
    }
    size_t take = std::min(left, size * count);
    std::memcpy(buffer, upload->body->data() + upload->offset, take);
    upload->offset += take;
    return take;
}

}  // namespace

// For a repeated header, find returns one of its values, not a chosen one; headerValues() returns
// them all.
std::optional<std::string> HttpAnswer::header(const std::string& lowerCaseName) const {
    auto found = headers.find(lowerCaseName);
    if (found == headers.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::string> HttpAnswer::headerValues(const std::string& lowerCaseName) const {
    std::vector<std::string> values;
    // equal_range yields equal keys in insertion order, so the values come in the order they were
    // received.
    auto [first, last] = headers.equal_range(lowerCaseName);
    for (auto it = first; it != last; ++it) {
        values.push_back(it->second);
    }
    return values;
}

CurlClient::CurlClient(std::optional<std::filesystem::path> caFile)
    : curl_(curl_easy_init()), caFile_(std::move(caFile)) {}

std::string CurlClient::cookieHeader(const std::string& sessionId) {
    return "Cookie: mw.sid=" + sessionId;
}

HttpAnswer CurlClient::perform(const std::string& url, const std::vector<std::string>& headers) {
    CURL* curl = curl_.get();
    HttpAnswer answer;
    // The list must stay alive through curl_easy_perform; it is freed when perform() returns,
    // after the handle's pointer to it is cleared below.
    std::unique_ptr<curl_slist, SlistFree> list;
    for (const std::string& header : headers) {
        list.reset(curl_slist_append(list.release(), header.c_str()));
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs_);
    // NOSIGNAL keeps libcurl from using signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (caFile_) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_->c_str());
    }
    // error holds the transfer's CURLcode, and status is the code libcurl reports, 0 when no
    // answer came.
    answer.error = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    // Back to a plain GET for the next request on this handle.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_POST, 0L);
    // Without this reset, POSTFIELDS would still point at the previous caller's body.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    return answer;
}

HttpAnswer CurlClient::get(const std::string& url, const std::vector<std::string>& headers) {
    curl_easy_setopt(curl_.get(), CURLOPT_HTTPGET, 1L);
    return perform(url, headers);
}

HttpAnswer CurlClient::post(const std::string& url, const std::string& body,
                            const std::vector<std::string>& headers) {
    curl_easy_setopt(curl_.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl_.get(), CURLOPT_POSTFIELDS, body.data());
    // The explicit size lets the body hold NUL bytes; without it libcurl measures POSTFIELDS with
    // strlen.
    curl_easy_setopt(curl_.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body.size()));
    return perform(url, headers);
}

HttpAnswer CurlClient::put(const std::string& url, const std::string& body,
                           const std::vector<std::string>& headers) {
    UploadSource source{&body, 0, false};
    curl_easy_setopt(curl_.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_.get(), CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl_.get(), CURLOPT_READDATA, &source);
    // The known size goes out as Content-Length.
    curl_easy_setopt(curl_.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body.size()));
    return perform(url, headers);
}

HttpAnswer CurlClient::putWithoutBody(const std::string& url,
                                      const std::vector<std::string>& headers) {
    // Renames the default GET to PUT, so no body and no read callback are involved.
    curl_easy_setopt(curl_.get(), CURLOPT_CUSTOMREQUEST, "PUT");
    return perform(url, headers);
}

HttpAnswer CurlClient::putChunked(const std::string& url, const std::string& body,
                                  const std::vector<std::string>& headers) {
    UploadSource source{&body, 0, false};
    std::vector<std::string> all = headers;
    all.push_back("Transfer-Encoding: chunked");
    curl_easy_setopt(curl_.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_.get(), CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl_.get(), CURLOPT_READDATA, &source);
    // -1 marks the size as unknown, so no length is announced and the body goes out in chunks.
    curl_easy_setopt(curl_.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    return perform(url, all);
}

HttpAnswer CurlClient::putCutOff(const std::string& url, const std::string& body,
                                 std::size_t announcedBytes,
                                 const std::vector<std::string>& headers) {
    // announcedBytes may exceed the body, and readBody then aborts once the body is spent instead
    // of ending it.
    UploadSource source{&body, 0, true};
    curl_easy_setopt(curl_.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_.get(), CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl_.get(), CURLOPT_READDATA, &source);
    curl_easy_setopt(curl_.get(), CURLOPT_INFILESIZE_LARGE,
                     static_cast<curl_off_t>(announcedBytes));
    return perform(url, headers);
}

}  // namespace mws::test
