#pragma once

#include <httplib.h>

namespace mws {

class ServiceContext;

// The chunked PUT to an upload address: the headers are checked against what is held and the
// declared size before any byte is read, then the body is streamed into the file (or compared
// with it, for a retried chunk), and the answer is 308 with "Range" while the file is
// incomplete and 200 once it is complete.
//
// THREADING CONTRACT: install() once before the server starts; requests for different files
// run in parallel, a second request for a file that is being written is refused (409).
class UploadRoutes {
public:
    static void install(httplib::Server& server, ServiceContext& context);
};

}  // namespace mws
