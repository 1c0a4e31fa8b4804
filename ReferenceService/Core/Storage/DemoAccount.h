#pragma once

#include <string>

#include "ReferenceService/Core/Storage/ServiceStore.h"

namespace mws {

// The demo user and workspace of development mode.
//
// THREADING CONTRACT: stateless; callable from any thread (the store is thread-safe).
class DemoAccount {
public:
    static constexpr const char* email = "demo@marlowind.local";
    static constexpr const char* password = "marlowind-demo";
    static constexpr const char* workspaceName = "Demo workspace";

    // Creates the demo user with his workspace unless he exists already (then nothing is hashed,
    // so later starts stay fast).
    static UserRecord ensure(ServiceStore& store);
};

}  // namespace mws
