#pragma once

#include <httplib.h>

namespace mws {

class ServiceContext;

// The JSON calls of the recorder (session, logout, workspaces, create-recording) and the ones
// the editor page reads (a recording's files and their bytes).
//
// THREADING CONTRACT: install() once before the server starts; the handlers run on the
// server's worker threads and share only the thread-safe context.
class ApiRoutes {
public:
    static void install(httplib::Server& server, ServiceContext& context);
};

}  // namespace mws
