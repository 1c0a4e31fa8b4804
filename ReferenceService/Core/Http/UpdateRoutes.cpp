/*
 * Serves files from the configured update folder under /linux-update/: the route captures a name,
 * serve checks it with isServableName, reads the whole file through readServedFile and answers it
 * with a content type chosen by suffix. Every failure, including having no folder configured,
 * answers the same 404.
 */
#include "ReferenceService/Core/Http/UpdateRoutes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ReferenceService/Core/Http/FaultResponder.h"
#include "ReferenceService/Core/Http/HttpSupport.h"
#include "ReferenceService/Core/Http/ServiceContext.h"

namespace mws {
namespace {

// The largest archive served (it is read whole for each request).
constexpr off_t kMaximumFileBytes = 1024 * 1024 * 1024;

std::string contentTypeFor(const std::string& name) {
    auto endsWith = [&name](const char* suffix) {
        const std::string tail(suffix);
        return name.size() >= tail.size() &&
               name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Suffixes are matched with letter case, so "FEED.XML" is served as application/octet-stream.
    if (endsWith(".xml")) {
        return "application/rss+xml; charset=utf-8";
    }
    if (endsWith(".gz") || endsWith(".tgz")) {
        return "application/gzip";
    }
    if (endsWith(".zip")) {
        return "application/zip";
    }
    return "application/octet-stream";
}

// Reads a regular file of the update folder, never through a link.
std::optional<std::string> readServedFile(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail when the final name is a link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> content;
    // The type and size come from the open descriptor, so they describe the very file that is
    // read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaximumFileBytes) {
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            // End of file or an error before st_size bytes leaves the result absent, and the
            // answer is 404.
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (done == bytes.size()) {
            content = std::move(bytes);
        }
    }
    ::close(fd);
    return content;
}

void serve(const ServiceContext& context, const std::string& name, httplib::Response& response) {
    // The name is checked before it is joined to the folder; with no slash and no leading dot it
    // cannot reach outside the folder.
    if (!context.config.updatesDirectory || !UpdateRoutes::isServableName(name)) {
        return HttpSupport::sendError(response, 404, "no such file");
    }
    std::optional<std::string> content = readServedFile(*context.config.updatesDirectory / name);
    if (!content) {
        return HttpSupport::sendError(response, 404, "no such file");
    }
    // The status stays unset: the server answers 200, or 206 with the requested range.
    response.set_header("Accept-Ranges", "bytes");
    response.set_header("Cache-Control", "no-cache");
    response.set_content(*content, contentTypeFor(name));
}

}  // namespace

bool UpdateRoutes::isServableName(const std::string& name) {
    // "appcast-beta.xml" passes; ".hidden", "a b" and an empty name do not. The 200 limit matches
    // the route's pattern.
    return !name.empty() && name.size() <= 200 && name.front() != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
           });
}

void UpdateRoutes::install(httplib::Server& server, ServiceContext& context) {
    server.Get(R"(/linux-update/([^/]{1,200}))",
               FaultResponder::wrap(
                   context, FaultEndpoint::update,
                   [&context](const httplib::Request& request, httplib::Response& response) {
                       serve(context, request.matches[1].str(), response);
                   }));
}

}  // namespace mws
