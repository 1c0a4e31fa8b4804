#pragma once

#include <httplib.h>

namespace mws {

class ServiceContext;

// The browser side: the sign-in form that hands the session to the recorder's callback, the
// web editor of a recording, the list of the user's recordings and the static assets.
//
// THREADING CONTRACT: install() once before the server starts; handlers run on the server's
// worker threads and share only the thread-safe context.
class PageRoutes {
public:
    static void install(httplib::Server& server, ServiceContext& context);
};

}  // namespace mws
