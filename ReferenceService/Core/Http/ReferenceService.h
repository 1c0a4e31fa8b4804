#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

#include "Foundation/Logging/LogSink.h"
#include "ReferenceService/Core/Http/ConnectionDeadlines.h"
#include "ReferenceService/Core/Http/ServiceConfig.h"
#include "ReferenceService/Core/Http/ServiceContext.h"
#include "ReferenceService/Core/Tls/DevCertificateAuthority.h"

namespace mws {

// One running marlowind-service: TLS material, records, routes and the HTTPS server.
// Construction prepares everything that can fail (data folder, database, certificates, demo
// user); bind() takes the port; run() serves until stop().
//
// THREADING CONTRACT: construct, bind() and run() on one thread (run() blocks it); stop() may
// be called from any thread, also before run() started, and makes run() return.
class ReferenceService {
public:
    explicit ReferenceService(ServiceConfig config,
                              std::shared_ptr<fnd::LogSink> sink = fnd::LogSink::shared());
    ~ReferenceService();
    ReferenceService(const ReferenceService&) = delete;
    ReferenceService& operator=(const ReferenceService&) = delete;

    // Binds the configured address and port; returns the port (the chosen one for port 0).
    // Throws std::runtime_error when the port cannot be bound.
    int bind();
    void run();
    void stop();

    int port() const { return context_.port.load(); }
    // "https://localhost:PORT"
    std::string baseUrl() const;
    const TlsFiles& tlsFiles() const { return tlsFiles_; }
    ServiceContext& context() { return context_; }

private:
    void configureServer();
    void logRequest(const httplib::Request& request, const httplib::Response& response);

    ServiceContext context_;
    TlsFiles tlsFiles_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::unique_ptr<ConnectionDeadlines> deadlines_;
    enum class RunState { idle, entered, returned };
    std::atomic<bool> stopRequested_{false};
    std::atomic<RunState> runState_{RunState::idle};
};

}  // namespace mws
