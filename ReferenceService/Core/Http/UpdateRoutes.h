#pragma once

#include <httplib.h>

namespace mws {

class ServiceContext;

// The update host: the stable and beta feeds ("/linux-update/appcast.xml",
// "/linux-update/appcast-beta.xml") and the release archives beside them, all read from the
// folder given with --updates. Archives answer Range requests, so a broken download can go on.
// Only plain file names are served (letters, digits, '.', '_', '-'; no leading dot); nothing is
// served without --updates.
//
// THREADING CONTRACT: install() once before the server starts; handlers run on the server's
// worker threads and only read files.
class UpdateRoutes {
public:
    static void install(httplib::Server& server, ServiceContext& context);

    // True for a name the update folder may serve.
    static bool isServableName(const std::string& name);
};

}  // namespace mws
