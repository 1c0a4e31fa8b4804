/*
 * Builds and runs the HTTPS server. The constructor obtains TLS files, adds a demo account in dev
 * mode and creates the server with TLS 1.2 or newer; configureServer then sets limits, hooks and
 * routes. Each request passes the pre-routing hook (security headers, range trimming, framing
 * check, deadline registration), then its route, then the logger, which reports the answer to the
 * deadlines and logs a redacted line. bind stores the port in the shared context; run blocks until
 * stop, which coordinates with it through two atomics.
 */
#include "ReferenceService/Core/Http/ReferenceService.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "ReferenceService/Core/Http/ApiRoutes.h"
#include "ReferenceService/Core/Http/HttpSupport.h"
#include "ReferenceService/Core/Http/PageRoutes.h"
#include "ReferenceService/Core/Http/RequestFraming.h"
#include "ReferenceService/Core/Http/UpdateRoutes.h"
#include "ReferenceService/Core/Http/UploadRoutes.h"
#include "ReferenceService/Core/Storage/DemoAccount.h"
#include "ReferenceService/Core/Upload/ChunkRules.h"

namespace mws {
namespace {

// Bodies of everything but chunk uploads are small JSON or form posts.
constexpr std::uint64_t maxRequestBodyBytes = 1 << 20;

// TLS 1.2 is the floor; the chain, the PEM key and the check that they match must each return 1,
// and && stops at the first failure, leaving the server invalid.
bool loadCredentials(SSL_CTX& context, const TlsFiles& files) {
    SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
    return SSL_CTX_use_certificate_chain_file(&context, files.serverCertificate.c_str()) == 1 &&
           SSL_CTX_use_PrivateKey_file(&context, files.serverKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
           SSL_CTX_check_private_key(&context) == 1;
}

// Header names are compared without letter case, as HTTP wants.
bool hasHeader(const httplib::Request& request, const std::string& name) {
    // A linear scan with a case-folded, byte-wise compare: "transfer-encoding" matches
    // "Transfer-Encoding".
    for (const auto& [key, value] : request.headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char left, char right) {
                return std::tolower(static_cast<unsigned char>(left)) ==
                       std::tolower(static_cast<unsigned char>(right));
            })) {
            return true;
        }
    }
    return false;
}

bool isUploadPath(const std::string& path) {
    return path.rfind("/api/upload/", 0) == 0;
}

}  // namespace

// tlsFiles_ is initialised from context_.config, which works because context_ is declared before
// it in the class.
ReferenceService::ReferenceService(ServiceConfig config, std::shared_ptr<fnd::LogSink> sink)
    : context_(std::move(config), std::move(sink)),
      tlsFiles_(DevCertificateAuthority::ensure(context_.config.dataDirectory / "tls",
                                                context_.config.hostNames)) {
    if (context_.config.devMode) {
        DemoAccount::ensure(context_.store);
    }
    // A copy goes into the callback so it holds no pointer to this.
    const TlsFiles files = tlsFiles_;
    server_ = std::make_unique<httplib::SSLServer>(
        [files](SSL_CTX& context) { return loadCredentials(context, files); });
    if (!server_->is_valid()) {
        throw std::runtime_error("cannot load the server certificate " +
                                 files.serverCertificate.string());
    }
    configureServer();
}

ReferenceService::~ReferenceService() {
    stop();
}

void ReferenceService::configureServer() {
    const std::size_t threads = context_.config.workerThreads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // The library's cap is the largest body any route takes, a chunk; the smaller limit for other
    // paths is applied in pre-routing.
    server_->set_payload_max_length(ChunkRules::maxChunkBytes);
    server_->set_keep_alive_max_count(1000);
    // Idle connections hold a worker and delay a shutdown; clients reconnect cheaply.
    server_->set_keep_alive_timeout(2);
    server_->set_read_timeout(30, 0);
    server_->set_write_timeout(30, 0);
    // The port is read through a lambda because bind() stores it only after construction.
    deadlines_ = std::make_unique<ConnectionDeadlines>(
        std::chrono::seconds(context_.config.requestDeadlineSeconds),
        [this] { return context_.port.load(); });
    deadlines_->start();
    // Runs before routing on every request, so refused answers carry the security headers too.
    server_->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            HttpSupport::addSecurityHeaders(response);
            // Many ranges of one file would make the answer many times the file (and the
            // library builds a multipart answer for them): only the first range is served.
            // The request is the library's own object, handed to us as const.
            if (request.ranges.size() > 1) {
                const_cast<httplib::Ranges&>(request.ranges).resize(1);
            }
            // All Content-Length values are gathered so RequestFraming sees duplicates.
            std::vector<std::string> lengths;
            const std::size_t count = request.get_header_value_count("Content-Length");
            for (std::size_t index = 0; index < count; ++index) {
                lengths.push_back(request.get_header_value("Content-Length", index));
            }
            const auto refusal = RequestFraming::check(
                request.method, lengths, hasHeader(request, "Transfer-Encoding"),
                isUploadPath(request.path) ? ChunkRules::maxChunkBytes : maxRequestBodyBytes);
            // The body stays unread, so the connection is closed after the answer rather than
            // reused.
            if (refusal) {
                HttpSupport::sendError(response, refusal->status, refusal->message);
                HttpSupport::closeAfterAnswer(response);
                return httplib::Server::HandlerResponse::Handled;
            }
            // A body is expected when the first Content-Length is present and not "0".
            deadlines_->headersRead(request.remote_addr, request.remote_port,
                                    !lengths.empty() && lengths.front() != "0");
            return httplib::Server::HandlerResponse::Unhandled;
        });
    // The client decides from the headers whether to send an oversized chunk at all.
    server_->set_expect_100_continue_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            // A missing or malformed length passes here; only a known length over the path's limit
            // gets 413, such as 2 MiB on a non-upload path.
            std::optional<std::uint64_t> length = HttpSupport::contentLength(request);
            std::uint64_t limit =
                isUploadPath(request.path) ? ChunkRules::maxChunkBytes : maxRequestBodyBytes;
            if (length && *length > limit) {
                HttpSupport::sendError(response, 413, "the request body is too large");
                HttpSupport::closeAfterAnswer(response);
                // This early answer goes out without the library's length header; without it
                // the client would read until the connection ends instead of stopping here.
                response.set_header("Content-Length", std::to_string(response.body.size()));
                return 413;
            }
            return 100;
        });
    // The exception's text goes only to the log; the client sees a generic 500.
    server_->set_exception_handler(
        [this](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& exception) {
                context_.log.error(std::string("request failed: ") + exception.what());
            } catch (...) {
                context_.log.error("request failed");
            }
            HttpSupport::sendError(response, 500, "internal error");
        });
    server_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        deadlines_->answered(request.remote_addr, request.remote_port);
        logRequest(request, response);
    });
    ApiRoutes::install(*server_, context_);
    UploadRoutes::install(*server_, context_);
    PageRoutes::install(*server_, context_);
    UpdateRoutes::install(*server_, context_);
}

void ReferenceService::logRequest(const httplib::Request& request,
                                  const httplib::Response& response) {
    // Never the query (the sign-in posts nothing there, but who knows) and never a token.
    context_.log.info(request.method + " " + HttpSupport::redactedPath(request.path) + " " +
                      std::to_string(response.status));
}

// Port 0 asks for any free port and returns it or -1; a fixed port gives a bool, mapped to -1 on
// failure, so one check covers both.
int ReferenceService::bind() {
    const ServiceConfig& config = context_.config;
    int port = config.port;
    if (port == 0) {
        port = server_->bind_to_any_port(config.bindAddress);
    } else if (!server_->bind_to_port(config.bindAddress, port)) {
        port = -1;
    }
    if (port <= 0) {
        throw std::runtime_error("cannot listen on " + config.bindAddress + ":" +
                                 std::to_string(config.port));
    }
    // Stored atomically for the origin helpers and the deadline watcher on other threads.
    context_.port = port;
    return port;
}

void ReferenceService::run() {
    // Set before the stop check so a concurrent stop() waits for listening; returned ends that
    // wait.
    runState_ = RunState::entered;
    if (!stopRequested_) {
        server_->listen_after_bind();
    }
    runState_ = RunState::returned;
}

void ReferenceService::stop() {
    // exchange lets only the first call act, so the destructor's call after an explicit stop()
    // does nothing.
    if (stopRequested_.exchange(true)) {
        return;
    }
    context_.stopping();
    // The server only notices stop() once it listens; wait for that if run() is starting up.
    while (runState_ == RunState::entered && !server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_->stop();
}

std::string ReferenceService::baseUrl() const {
    // Always localhost, whatever host names are configured.
    return "https://localhost:" + std::to_string(port());
}

}  // namespace mws
