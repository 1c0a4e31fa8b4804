#pragma once

#include "Marlowind/Service/CommandLine/ServiceCommandContext.h"

namespace mw {

// "workspaces": lists the user's workspaces, one "UID<TAB>NAME" line each, the one uploads go
// to first.
//
// THREADING CONTRACT: main thread only.
class WorkspacesCommand {
public:
    static void start(const ServiceCommandContext& context, ServiceCommandContext::Done done);
};

}  // namespace mw
