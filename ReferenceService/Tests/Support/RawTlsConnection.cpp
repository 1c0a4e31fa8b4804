/*
 * Opens a TLS client connection to the service on the loopback address, so a test can write exact
 * bytes and read raw answers. The constructor builds the context, loads the CA, connects, sets a
 * 20-second receive timeout and completes the handshake with host-name checking. send, readAnswer
 * and isClosedByService then share the one SSL object. The destructor sends a close notice and
 * frees the SSL object before it closes the socket.
 */
#include "ReferenceService/Tests/Support/RawTlsConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace mws::test {

RawTlsConnection::RawTlsConnection(const std::filesystem::path& caFile, int port)
    : context_(SSL_CTX_new(TLS_client_method())) {
    // With SSL_VERIFY_PEER and no callback, SSL_connect fails unless the certificate chains to a
    // CA loaded on the next line.
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(context_.get(), caFile.c_str(), nullptr) != 1) {
        throw std::runtime_error("cannot load " + caFile.string());
    }
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to the service");
    }
    // A service that never answers fails the test instead of hanging it.
    timeval timeout{20, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ssl_.reset(SSL_new(context_.get()));
    SSL_set_fd(ssl_.get(), socket_);
    // The first call sends the name the service picks its certificate by. The second makes
    // verification also require the certificate to name localhost, not only to chain to the CA.
    SSL_set_tlsext_host_name(ssl_.get(), "localhost");
    SSL_set1_host(ssl_.get(), "localhost");
    if (SSL_connect(ssl_.get()) != 1) {
        throw std::runtime_error("TLS handshake with the service failed");
    }
}

RawTlsConnection::~RawTlsConnection() {
    if (ssl_) {
        // Sends the close notice without waiting for the service's reply.
        SSL_shutdown(ssl_.get());
    }
    // The SSL object is freed before its socket is closed.
    ssl_.reset();
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

void RawTlsConnection::send(const std::string& bytes) {
    // A partial write counts as a failure; only the full count passes.
    if (SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size())) !=
        static_cast<int>(bytes.size())) {
        throw std::runtime_error("cannot send to the service");
    }
}

std::string RawTlsConnection::readAnswer() {
    std::string answer;
    char block[4096];
    size_t headerEnd = std::string::npos;
    size_t expected = std::string::npos;
    // expected stays npos until the blank line ending the headers has been read.
    while (expected == std::string::npos || answer.size() < expected) {
        int got = SSL_read(ssl_.get(), block, sizeof block);
        // A timeout, a close or an error ends the loop and returns whatever arrived, which may be
        // empty.
        if (got <= 0) {
            break;
        }
        answer.append(block, static_cast<size_t>(got));
        // Example: headers ending at offset 100 with "Content-Length: 5" give expected = 100 + 4 +
        // 5 = 109. A Content-Length found only past the headers, or not at all, counts as a body
        // of 0.
        if (headerEnd == std::string::npos &&
            (headerEnd = answer.find("\r\n\r\n")) != std::string::npos) {
            size_t length = answer.find("Content-Length: ");
            expected =
                headerEnd + 4 + (length < headerEnd ? std::stoul(answer.substr(length + 16)) : 0);
        }
    }
    return answer;
}

bool RawTlsConnection::isClosedByService() {
    char block[4096];
    for (;;) {
        const int got = SSL_read(ssl_.get(), block, sizeof block);
        if (got > 0) {
            continue;  // the rest of an answer
        }
        // ZERO_RETURN is a closing TLS notice. SYSCALL with another errno is a bare TCP close or
        // reset. EAGAIN or EWOULDBLOCK is the 20-second receive timeout expiring, which gives
        // false.
        const int error = SSL_get_error(ssl_.get(), got);
        return error == SSL_ERROR_ZERO_RETURN ||
               (error == SSL_ERROR_SYSCALL && errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

}  // namespace mws::test
