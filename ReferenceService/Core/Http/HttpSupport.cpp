#include "ReferenceService/Core/Http/HttpSupport.h"

#include <cctype>
#include <charconv>

#include "ReferenceService/Core/Http/ServiceContext.h"

namespace mws {

void HttpSupport::sendJson(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void HttpSupport::sendError(httplib::Response& response, int status, const std::string& message) {
    // The body is an object with the single key "error": sendError(response, 404, "no such file")
    // sends {"error":"no such file"}.
    sendJson(response, status, nlohmann::json{{"error", message}});
}

void HttpSupport::closeAfterAnswer(httplib::Response& response) {
    response.set_header("Connection", "close");
}

// Each Cookie header is split at ';' and leading blanks are dropped from each pair; the first pair
// whose name matches exactly, letter case included, wins, and its value comes back unaltered. For
// "a=1; sid=xyz" and name "sid", the pair " sid=xyz" becomes "sid=xyz" and "xyz" is returned; a
// pair without '=' is skipped.
std::optional<std::string> HttpSupport::cookie(const httplib::Request& request,
                                               std::string_view name) {
    size_t count = request.get_header_value_count("Cookie");
    for (size_t i = 0; i < count; ++i) {
        std::string header = request.get_header_value("Cookie", i);
        size_t start = 0;
        while (start < header.size()) {
            size_t end = header.find(';', start);
            if (end == std::string::npos) {
                end = header.size();
            }
            std::string_view pair(header.data() + start, end - start);
            while (!pair.empty() && pair.front() == ' ') {
                pair.remove_prefix(1);
            }
            size_t equals = pair.find('=');
            if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
                return std::string(pair.substr(equals + 1));
            }
            // Steps past the ';'; after the last pair, end equals the size, so start passes it and
            // the loop ends.
            start = end + 1;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> HttpSupport::contentLength(const httplib::Request& request) {
    // Two Content-Length headers could disagree, so any count but one is treated as unknown.
    if (!request.has_header("Content-Length") ||
        request.get_header_value_count("Content-Length") != 1) {
        return std::nullopt;
    }
    std::string text = request.get_header_value("Content-Length");
    std::uint64_t value = 0;
    // from_chars takes no sign, blank or prefix and reports values above 2^64-1 as out of range:
    // "12" gives 12, while "+12", " 12" and "12a" give nothing.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string HttpSupport::origin(const httplib::Request& request, const ServiceContext& context) {
    std::string port = std::to_string(context.port.load());
    std::string host = request.get_header_value("Host");
    // An IPv6 literal holds ':' and is bracketed, so name "::1" on port 8443 gives "[::1]:8443";
    // Host must equal a candidate byte for byte, port included, or the answer falls back to
    // localhost.
    for (const std::string& name : context.config.hostNames) {
        std::string candidate =
            (name.find(':') != std::string::npos ? "[" + name + "]" : name) + ":" + port;
        if (host == candidate) {
            return "https://" + host;
        }
    }
    return "https://localhost:" + port;
}

std::vector<std::string> HttpSupport::allowedOrigins(const ServiceContext& context) {
    std::vector<std::string> origins;
    const std::string port = std::to_string(context.port.load());
    // Same bracketing as origin, in the order of the configured names; no names give an empty
    // list.
    for (const std::string& name : context.config.hostNames) {
        origins.push_back("https://" +
                          (name.find(':') != std::string::npos ? "[" + name + "]" : name) + ":" +
                          port);
    }
    return origins;
}

std::string HttpSupport::htmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string HttpSupport::urlEncode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        // isalnum needs an unsigned char value; the cast keeps bytes above 0x7F from going
        // negative. Unreserved characters stay and every other byte becomes %XX in uppercase hex:
        // "a b/" gives "a%20b%2F".
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0x0f];
        }
    }
    return encoded;
}

bool HttpSupport::isLocalPath(std::string_view path) {
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        // Checked before the shape, so "/\t/host" fails here although it starts with a single '/'.
        if (byte <= 0x20 || byte == 0x7F || character == '\\') {
            return false;
        }
    }
    // "/" and "/x" pass; "", "x" and "//x" fail.
    return !path.empty() && path.front() == '/' && (path.size() == 1 || path[1] != '/');
}

std::string HttpSupport::redactedPath(std::string_view path) {
    constexpr std::string_view uploadPrefix = "/api/upload/";
    // For "/api/upload/abc/xyz" the next '/' after the prefix is at index 15, so the log shows
    // "/api/upload/abc/…"; "/api/upload/abc", with no further slash, is kept whole.
    if (path.substr(0, uploadPrefix.size()) == uploadPrefix) {
        size_t slash = path.find('/', uploadPrefix.size());
        if (slash != std::string_view::npos) {
            return std::string(path.substr(0, slash + 1)) + "…";
        }
    }
    return std::string(path);
}

void HttpSupport::addSecurityHeaders(httplib::Response& response) {
    // set_header adds rather than replaces, so a route wanting another Referrer-Policy erases this
    // one first, as the sign-in form does.
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Cache-Control", "no-store");
    // Every answer comes over HTTPS; browsers keep to it for a year.
    response.set_header("Strict-Transport-Security", "max-age=31536000");
}

}  // namespace mws
