/*
 * Makes the recorder's frame queue in one of two ways: either a new fnd::SerialQueue named by the
 * label on each call, or the same caller-owned queue every time, behind a shared_ptr that never
 * deletes it.
 */
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"

#include "Foundation/Concurrency/SerialQueue.h"

namespace rrc {

DispatchQueueFactory makeSerialQueueFactory() {
    return [](const std::string& label) -> std::shared_ptr<fnd::DispatchQueue> {
        return std::make_shared<fnd::SerialQueue>(label);
    };
}

DispatchQueueFactory makeSharedQueueFactory(fnd::DispatchQueue& queue) {
    return [&queue](const std::string&) {
        // Not owned: the caller keeps the queue alive.
        return std::shared_ptr<fnd::DispatchQueue>(&queue, [](fnd::DispatchQueue*) {});
    };
}

}  // namespace rrc
