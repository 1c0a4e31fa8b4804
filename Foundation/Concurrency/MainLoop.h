#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"

namespace fnd {

// The main thread's queue (the "main actor"): view models, the coordinator and every service
// completion run here. RealMainLoop runs it on a real thread; VirtualMainLoop runs it on a
// virtual clock for tests.
//
// THREADING CONTRACT: as DispatchQueue; isOnMainThread() may be called from any thread.
class MainLoop : public DispatchQueue {
public:
    bool isOnMainThread() const { return isCurrent(); }
};

}  // namespace fnd
