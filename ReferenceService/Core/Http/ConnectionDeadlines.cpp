/*
 * Enforces the whole-request deadline from a watchdog thread. Once a second it scans
 * /proc/self/fd, keeps each accepted service socket keyed by inode, and shuts down any whose
 * request has been open longer than the limit. Worker threads mark a connection complete when a
 * bodiless request's headers are in, and restart its clock when the answer goes out. They find the
 * connection by its "address port" text under the same mutex.
 */
#include "ReferenceService/Core/Http/ConnectionDeadlines.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <utility>

namespace mws {
namespace {

// "address port" of a socket address, in the form the HTTP library reports a client.
std::string clientText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    } else {
        return "";
    }
    // For an IPv4 peer a.b.c.d on port 51000 the text is "a.b.c.d 51000"; other families give "",
    // which no request's text matches.
    return std::string(text) + " " + std::to_string(port);
}

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    // -1 never equals a positive service port, so sockets of other families are skipped in the
    // sweep.
    return -1;
}

}  // namespace

ConnectionDeadlines::ConnectionDeadlines(std::chrono::seconds limit,
                                         std::function<int()> servicePort)
    : limit_(limit), servicePort_(std::move(servicePort)) {}

ConnectionDeadlines::~ConnectionDeadlines() {
    {
        std::lock_guard lock(mutex_);
        // stopping_ is set under the lock so that the wait predicate in watch() sees it; the
        // notify cuts the one-second wait short before the join.
        stopping_ = true;
    }
    wake_.notify_all();
    if (watchdog_.joinable()) {
        watchdog_.join();
    }
}

void ConnectionDeadlines::start() {
    watchdog_ = std::thread([this] { watch(); });
}

void ConnectionDeadlines::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // sweep() takes mutex_ itself and std::mutex is not recursive, so the lock must be
        // released around the call.
        lock.unlock();
        sweep();
        lock.lock();
        wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
    }
}

ConnectionDeadlines::Connection* ConnectionDeadlines::connectionOf(const std::string& client) {
    // This is a linear scan by client text, which relies on each open connection having a distinct
    // peer address and port.
    for (auto& [inode, connection] : connections_) {
        if (connection.client == client) {
            return &connection;
        }
    }
    return nullptr;
}

void ConnectionDeadlines::headersRead(const std::string& clientAddress, int clientPort,
                                      bool hasBody) {
    // A request with a body stays incomplete, so the clock started at the connection's start or
    // previous answer keeps running through the body.
    if (hasBody) {
        return;  // the body must come within the same deadline
    }
    std::lock_guard lock(mutex_);
    // A connection accepted since the last sweep is not in the map yet, so the call does nothing
    // for it.
    if (Connection* connection = connectionOf(clientAddress + " " + std::to_string(clientPort))) {
        connection->complete = true;
    }
}

void ConnectionDeadlines::answered(const std::string& clientAddress, int clientPort) {
    std::lock_guard lock(mutex_);
    if (Connection* connection = connectionOf(clientAddress + " " + std::to_string(clientPort))) {
        connection->complete = false;
        // Restarting the clock here means the idle time before the next request on a kept-alive
        // connection counts against the limit too.
        connection->requestStart = Clock::now();
    }
}

void ConnectionDeadlines::sweep() {
    const int port = servicePort_();
    // A port of 0 or less means the service port is not known yet, so nothing is swept.
    if (port <= 0) {
        return;
    }
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return;
    }
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    for (auto& [inode, connection] : connections_) {
        // This is a mark and sweep: every entry is unmarked, each socket still found is marked,
        // and unmarked entries are erased at the end.
        connection.seen = false;
    }
    while (const dirent* entry = ::readdir(folder)) {
        // atoi gives 0 for "." and "..", so these entries are filtered out by fd <= 2 together
        // with standard input, output and error.
        const int fd = std::atoi(entry->d_name);
        struct stat status {};
        if (fd <= 2 || ::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // Accepted connections of the service: our port locally and a client at the far end
        // (the listening socket has no far end; our own outgoing sockets have another port).
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            portOf(local) != port ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            continue;
        }
        // Keying by inode makes a descriptor number reused for a new socket a new entry. A new
        // entry's clock starts at this sweep, up to a second after the accept.
        auto [found, added] = connections_.try_emplace(status.st_ino);
        Connection& connection = found->second;
        if (added) {
            connection.fd = fd;
            connection.client = clientText(peer);
            connection.requestStart = now;
        }
        connection.seen = true;
        // Example: with a 30 s limit, a connection first seen at t and still incomplete at the
        // sweep after t+30 s is shut down.
        if (!connection.complete && now - connection.requestStart > limit_) {
            // The same socket still: a descriptor closed and reused meanwhile has another inode.
            struct stat again {};
            if (::fstat(fd, &again) == 0 && again.st_ino == status.st_ino) {
                ::shutdown(fd, SHUT_RDWR);
            }
            connection.complete = true;  // once is enough
        }
    }
    ::closedir(folder);
    // Entries whose socket was not found in this scan are closed connections and are dropped.
    for (auto it = connections_.begin(); it != connections_.end();) {
        it = it->second.seen ? std::next(it) : connections_.erase(it);
    }
}

}  // namespace mws
