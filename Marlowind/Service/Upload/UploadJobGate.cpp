/*
 * Each ticket is a flag guarded by the gate's one mutex. signal and close set their flag under the
 * lock, then wake every waiter, and each waiter rechecks its own ticket.
 */
#include "Marlowind/Service/Upload/UploadJobGate.h"

namespace mw {

std::shared_ptr<UploadJobGate::Ticket> UploadJobGate::makeTicket() {
    return std::make_shared<Ticket>();
}

void UploadJobGate::signal(const std::shared_ptr<Ticket>& ticket) {
    {
        std::lock_guard lock(mutex_);
        ticket->signalled = true;
    }
    changed_.notify_all();
}

void UploadJobGate::wait(const std::shared_ptr<Ticket>& ticket) {
    std::unique_lock lock(mutex_);
    // A ticket signalled before wait starts returns at once, as does any wait after close.
    changed_.wait(lock, [&] { return ticket->signalled || closed_; });
}

void UploadJobGate::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool UploadJobGate::isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace mw
