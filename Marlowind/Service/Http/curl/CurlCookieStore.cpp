/*
 * Keeps the session's cookies in a libcurl share object. setCookie checks each field, writes one
 * Netscape-format line and hands it to a throwaway easy handle attached to the share. cookies()
 * reads the share's list back through another such handle and splits each line into its fields.
 * Transfers that attach the same share see these cookies. The share's lock callbacks serialize
 * access with one mutex per kind of shared data.
 */
#include "Marlowind/Service/Http/curl/CurlCookieStore.h"

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <string>

namespace mw {
namespace {

// A cookie in libcurl's (Netscape) cookie-file form. No tail matching: the cookie belongs to
// the exact host. Expiry 0 keeps it for the session.
std::string cookieLine(const HttpCookie& cookie) {
    std::string line = cookie.domain;
    // For name "sid", value "v", domain "host.test", path "/" and secure, the line is
    // "host.test\tFALSE\t/\tTRUE\t0\tsid\tv".
    line += "\tFALSE\t";
    line += cookie.path;
    line += cookie.secure ? "\tTRUE\t0\t" : "\tFALSE\t0\t";
    line += cookie.name;
    line += '\t';
    line += cookie.value;
    return line;
}

// A host name or address as an address holds it. A leading dot would make libcurl send the
// cookie to every host below the domain, and a leading "#" turns the line into a comment.
bool isValidDomain(const std::string& text) {
    for (const char character : text) {
        // Letters, digits, dots, dashes, underscores and the colons and brackets of an address
        // such as "[::1]" pass; a tab or "#" fails.
        const bool allowed = std::isalnum(static_cast<unsigned char>(character)) ||
                             character == '.' || character == '-' || character == '_' ||
                             character == ':' || character == '[' || character == ']';
        if (!allowed) {
            return false;
        }
    }
    // An empty text passes the loop, so it is refused here.
    return !text.empty() && text.front() != '.';
}

bool isValidPath(const std::string& text) {
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        // Blanks and control characters would break the tab-separated line, and a path must begin
        // with "/".
        if (byte <= 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return !text.empty() && text.front() == '/';
}

}  // namespace

CurlCookieStore::CurlCookieStore() {
    // Global initialisation must come before the share is created.
    ensureCurlGlobalInit();
    share_.reset(curl_share_init());
    if (!share_) {
        throw std::runtime_error("curl_share_init failed");
    }
    // The share calls back into this object, and share_ is declared after locks_, so the share is
    // cleaned up before the mutexes it locks.
    curl_share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &CurlCookieStore::lock);
    curl_share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &CurlCookieStore::unlock);
    curl_share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

void CurlCookieStore::lock(CURL* /*handle*/, curl_lock_data data, curl_lock_access /*access*/,
                           void* userData) {
    // The lock-data kind indexes the mutex array; at() throws for a kind at or beyond
    // CURL_LOCK_DATA_LAST.
    static_cast<CurlCookieStore*>(userData)->locks_.at(static_cast<std::size_t>(data)).lock();
}

void CurlCookieStore::unlock(CURL* /*handle*/, curl_lock_data data, void* userData) {
    static_cast<CurlCookieStore*>(userData)->locks_.at(static_cast<std::size_t>(data)).unlock();
}

void CurlCookieStore::attach(CURL* easy) const {
    curl_easy_setopt(easy, CURLOPT_SHARE, share_.get());
    // An empty file name switches the cookie engine on without reading any file.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

bool CurlCookieStore::isValidCookieText(const std::string& text) {
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        // Quotes, commas, semicolons, backslashes, blanks and any byte outside printable ASCII are
        // refused, so an empty value passes while an empty name is refused in setCookie.
        const bool forbidden = byte <= 0x20 || byte >= 0x7F || character == '"' ||
                               character == ',' || character == ';' || character == '\\';
        if (forbidden) {
            return false;
        }
    }
    return true;
}

bool CurlCookieStore::setCookie(const HttpCookie& cookie) {
    if (cookie.name.empty() || !isValidCookieText(cookie.name) ||
        !isValidCookieText(cookie.value) || !isValidDomain(cookie.domain) ||
        !isValidPath(cookie.path)) {
        return false;
    }
    // A short-lived handle whose only job is to pass one line into the share; it is released when
    // the function returns.
    const CurlEasyHandle easy(curl_easy_init());
    if (!easy) {
        return false;
    }
    attach(easy.get());
    const std::string line = cookieLine(cookie);
    // False when libcurl refuses the line, as well as for the field checks above.
    return curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
}

std::vector<HttpCookie> CurlCookieStore::cookies() const {
    std::vector<HttpCookie> result;
    const CurlEasyHandle easy(curl_easy_init());
    if (!easy) {
        return result;
    }
    attach(easy.get());
    curl_slist* raw = nullptr;
    // The list comes from the attached share, so it holds every cookie any transfer of the session
    // has stored.
    if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &raw) != CURLE_OK) {
        return result;
    }
    // The wrapper frees the list however the loop ends.
    const CurlSlist list(raw);
    for (const curl_slist* item = list.get(); item != nullptr; item = item->next) {
        std::istringstream fields(item->data);
        std::string domain, tailMatch, path, secure, expires, name, value;
        std::getline(fields, domain, '\t');
        std::getline(fields, tailMatch, '\t');
        std::getline(fields, path, '\t');
        std::getline(fields, secure, '\t');
        std::getline(fields, expires, '\t');
        std::getline(fields, name, '\t');
        std::getline(fields, value);
        const std::string httpOnlyPrefix = "#HttpOnly_";
        // libcurl marks HttpOnly cookies by prefixing the domain field; the prefix is removed so
        // the domain reads as stored.
        if (domain.rfind(httpOnlyPrefix, 0) == 0) {
            domain.erase(0, httpOnlyPrefix.size());
        }
        // Only "TRUE" means secure; the tail-match and expiry fields are read to advance the
        // stream and then dropped.
        result.push_back(HttpCookie{name, value, domain, path, secure == "TRUE"});
    }
    return result;
}

}  // namespace mw
