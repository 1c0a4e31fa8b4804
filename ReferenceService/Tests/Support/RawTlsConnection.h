#pragma once

#include <openssl/ssl.h>

#include <filesystem>
#include <memory>
#include <string>

namespace mws::test {

// A TLS connection to the service that sends exactly the bytes a test gives it, when it gives
// them: for requests no HTTP library would send, such as a body that stops half-way for a
// while. The service's certificate is verified against its CA and host name.
//
// THREADING CONTRACT: one owner thread.
class RawTlsConnection {
public:
    RawTlsConnection(const std::filesystem::path& caFile, int port);
    ~RawTlsConnection();
    RawTlsConnection(const RawTlsConnection&) = delete;
    RawTlsConnection& operator=(const RawTlsConnection&) = delete;

    void send(const std::string& bytes);
    // Reads one answer: the status line, the headers and a body of Content-Length bytes; what
    // came when the service closes the connection or sends nothing for 20 seconds.
    std::string readAnswer();
    // Whether the service closed the connection (waits up to 20 seconds for it).
    bool isClosedByService();

private:
    struct ContextFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    int socket_ = -1;
    std::unique_ptr<SSL_CTX, ContextFree> context_;
    std::unique_ptr<SSL, SslFree> ssl_;
};

}  // namespace mws::test
