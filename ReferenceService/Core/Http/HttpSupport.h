#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mws {

class ServiceContext;

// Small helpers every route uses: JSON and error answers, cookies, escaping, the origin for
// absolute addresses and the redaction of secrets in logged paths.
//
// THREADING CONTRACT: stateless; callable from any thread.
class HttpSupport {
public:
    static void sendJson(httplib::Response& response, int status, const nlohmann::json& body);
    // {"error": message}
    static void sendError(httplib::Response& response, int status, const std::string& message);
    // Asks the client to close the connection after this answer: for answers given without
    // reading the request's body.
    static void closeAfterAnswer(httplib::Response& response);

    static std::optional<std::string> cookie(const httplib::Request& request,
                                             std::string_view name);
    // "Content-Length" as a number; absent when missing or not plain decimal digits.
    static std::optional<std::uint64_t> contentLength(const httplib::Request& request);

    // "https://host:port" for absolute addresses in answers: the host the request was sent to
    // when it is one of the configured names on this port, "localhost:port" otherwise.
    static std::string origin(const httplib::Request& request, const ServiceContext& context);
    // Every "https://host:port" this service answers as: each configured name on its port.
    static std::vector<std::string> allowedOrigins(const ServiceContext& context);

    static std::string htmlEscape(std::string_view text);
    static std::string urlEncode(std::string_view text);
    // True for a path on this site ("/x"); false for "//host", "/\\host", absolute URLs and
    // anything holding a blank, a control character or a backslash (browsers drop tabs and
    // line ends from addresses and read "\\" as "/", so "/\t/host" would lead off-site).
    static bool isLocalPath(std::string_view path);
    // The request path as it may be logged: upload tokens replaced by "…".
    static std::string redactedPath(std::string_view path);
    // Headers every page and API answer carries.
    static void addSecurityHeaders(httplib::Response& response);
};

}  // namespace mws
