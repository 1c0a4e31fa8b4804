#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mws::test {

struct HttpAnswer {
    long status = 0;
    CURLcode error = CURLE_OK;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::optional<std::string> header(const std::string& lowerCaseName) const;
    std::vector<std::string> headerValues(const std::string& lowerCaseName) const;
};

// A libcurl client that trusts exactly the service's development CA; certificate and host
// checks stay on. Keeps its connection between requests like the recorder's HTTP client.
//
// THREADING CONTRACT: one thread at a time.
class CurlClient {
public:
    explicit CurlClient(std::optional<std::filesystem::path> caFile);

    HttpAnswer get(const std::string& url, const std::vector<std::string>& headers = {});
    HttpAnswer post(const std::string& url, const std::string& body,
                    const std::vector<std::string>& headers = {});
    // A PUT with the body and these headers; curl adds Content-Length.
    HttpAnswer put(const std::string& url, const std::string& body,
                   const std::vector<std::string>& headers = {});
    // A PUT without any body and without Content-Length.
    HttpAnswer putWithoutBody(const std::string& url, const std::vector<std::string>& headers);
    // A PUT with "Transfer-Encoding: chunked".
    HttpAnswer putChunked(const std::string& url, const std::string& body,
                          const std::vector<std::string>& headers);
    // A PUT that announces `announcedBytes` but sends only `body`, then hangs up.
    HttpAnswer putCutOff(const std::string& url, const std::string& body,
                         std::size_t announcedBytes, const std::vector<std::string>& headers);

    void setTimeoutMs(long timeoutMs) { timeoutMs_ = timeoutMs; }

    static std::string cookieHeader(const std::string& sessionId);

private:
    struct Cleanup {
        void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    };

    HttpAnswer perform(const std::string& url, const std::vector<std::string>& headers);

    std::unique_ptr<CURL, Cleanup> curl_;
    std::optional<std::filesystem::path> caFile_;
    long timeoutMs_ = 60000;
};

}  // namespace mws::test
