#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace mw {

// The semaphores of the chunk jobs and the switch that releases them all: a job blocks its
// worker thread in wait() until the main loop signals its ticket, or until the gate is closed
// because the upload service is going away (so the queue's thread can end).
//
// THREADING CONTRACT: every method may be called from any thread.
class UploadJobGate {
public:
    struct Ticket {
        bool signalled = false;
    };

    std::shared_ptr<Ticket> makeTicket();
    void signal(const std::shared_ptr<Ticket>& ticket);
    // Returns once the ticket is signalled or the gate is closed.
    void wait(const std::shared_ptr<Ticket>& ticket);
    void close();
    bool isClosed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
};

}  // namespace mw
