#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace mws {

// A whole-request deadline for the service's connections. The HTTP library times out each
// read on its own, so a client that sends a byte every few seconds would hold a worker for
// ever, and a few hundred such clients every worker. Here a request (its headers, and its
// body when it has one) must have arrived within `limit` of the connection's start or of the
// previous answer on it; otherwise the connection is shut down, which ends the library's
// read at once. Writing an answer (a long download) is not limited.
//
// The library tells no handler which socket a request came on, so a watchdog thread looks
// at the process's open sockets once a second: those connected to the service's port are its
// connections, told apart by their inode and matched to requests by the client's address
// and port.
//
// THREADING CONTRACT: headersRead() and answered() may be called from any worker thread; the
// watchdog runs on its own thread from start() until the object is destroyed.
class ConnectionDeadlines {
public:
    ConnectionDeadlines(std::chrono::seconds limit, std::function<int()> servicePort);
    ~ConnectionDeadlines();
    ConnectionDeadlines(const ConnectionDeadlines&) = delete;
    ConnectionDeadlines& operator=(const ConnectionDeadlines&) = delete;

    void start();

    // The request's headers are in; without a body the request is complete.
    void headersRead(const std::string& clientAddress, int clientPort, bool hasBody);
    // The answer went out: the next request on the connection starts now.
    void answered(const std::string& clientAddress, int clientPort);

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int fd = -1;
        std::string client;  // "address port"
        Clock::time_point requestStart;
        bool complete = false;  // the request is in; its answer is being written
        bool seen = false;      // still open at the last sweep
    };

    void watch();
    void sweep();
    Connection* connectionOf(const std::string& client);

    const std::chrono::seconds limit_;
    const std::function<int()> servicePort_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<ino_t, Connection> connections_;
    std::thread watchdog_;
};

}  // namespace mws
