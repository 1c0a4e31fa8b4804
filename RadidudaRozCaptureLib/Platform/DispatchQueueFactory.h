#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"

#include <functional>
#include <memory>
#include <string>

namespace rrc {

// Makes the serial queue a recorder receives its samples on, given the queue's label.
// Production makes a fnd::SerialQueue; tests hand out their VirtualMainLoop so that frames,
// pauses and timers all run in one deterministic order.
//
// THREADING CONTRACT: the factories may be called from any thread; the queues they return
// follow fnd::DispatchQueue's contract.
using DispatchQueueFactory =
    std::function<std::shared_ptr<fnd::DispatchQueue>(const std::string& label)>;

// A new fnd::SerialQueue with that label.
DispatchQueueFactory makeSerialQueueFactory();
// Always the given queue, which the caller keeps alive for longer than every recorder.
DispatchQueueFactory makeSharedQueueFactory(fnd::DispatchQueue& queue);

}  // namespace rrc
