#include "Marlowind/Service/Url.h"

#include <curl/curl.h>

#include <memory>

namespace mw {
namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrlHandle = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// One part of a parsed address; empty when the part is absent.
std::string part(CURLU* handle, CURLUPart which, unsigned int flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(handle, which, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    const std::unique_ptr<char, CurlStringDeleter> owned(raw);
    return std::string(raw);
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    auto url = parseOnce(text);
    if (!url) {
        return std::nullopt;
    }
    // An address whose written form reads back as another (a percent-encoded host that spells
    // a number, which then reads as an IPv4 address) names two places: refused.
    const auto again = parseOnce(url->text_);
    if (!again || again->host_ != url->host_ || again->port_ != url->port_ ||
        again->path_ != url->path_ || again->query_ != url->query_) {
        return std::nullopt;
    }
    return url;
}

std::optional<Url> Url::parseOnce(std::string_view text) {
    CurlUrlHandle handle(curl_url());
    if (!handle) {
        return std::nullopt;
    }
    const std::string input(text);
    // Keep the scheme as given: an address without one is not an absolute address.
    if (curl_url_set(handle.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return std::nullopt;
    }
    Url url;
    url.scheme_ = part(handle.get(), CURLUPART_SCHEME);
    url.host_ = part(handle.get(), CURLUPART_HOST);
    url.port_ = part(handle.get(), CURLUPART_PORT);
    url.path_ = part(handle.get(), CURLUPART_PATH);
    url.query_ = part(handle.get(), CURLUPART_QUERY);
    url.text_ = part(handle.get(), CURLUPART_URL);
    if (url.scheme_.empty() || url.host_.empty() || url.text_.empty()) {
        return std::nullopt;
    }
    if (url.path_.empty()) {
        url.path_.push_back('/');  // (assigning a literal trips a GCC 12 -O3 false warning)
    }
    return url;
}

std::optional<Url> Url::fromComponents(std::string_view scheme, std::string_view host,
                                       std::string_view path) {
    if (scheme.empty() || host.empty()) {
        return std::nullopt;
    }
    // A path of URL components must be empty or start with "/"; anything else cannot form an
    // address together with a host.
    if (!path.empty() && path.front() != '/') {
        return std::nullopt;
    }
    std::string text(scheme);
    text += "://";
    text += host;
    text += path;
    auto url = parse(text);
    // The parser would quietly repair what URL components reject (a blank or a stray ":" in the
    // host, for instance): only accept when nothing was rewritten on the way.
    if (!url || url->scheme() != scheme) {
        return std::nullopt;
    }
    const std::string expectedHost =
        url->port().empty() ? url->host() : url->host() + ":" + url->port();
    if (expectedHost != host) {
        return std::nullopt;
    }
    return url;
}

}  // namespace mw
