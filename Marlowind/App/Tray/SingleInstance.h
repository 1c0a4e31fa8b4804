#pragma once

#include <QLocalServer>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mw {

// One running tray application per user: the first one listens on a local socket in a private
// directory under $XDG_RUNTIME_DIR (made 0700; refused when it is not a directory owned by the
// user with no access for others, or is a symbolic link); a later launch connects, hands over
// its request ("reopen", or a sign-in callback address) and exits.
//
// Requests are single lines: "reopen" or "open-url <address>"; the instance answers "ok".
//
// THREADING CONTRACT: GUI thread only (Qt's event loop delivers the requests).
class SingleInstance {
public:
    struct Request {
        enum class Kind { reopen, openUrl };
        Kind kind = Kind::reopen;
        std::string url;
    };

    // The socket of `instanceName` (the bundle id) under `runtimeDirectory` (else
    // $XDG_RUNTIME_DIR, else /tmp/marlowind-<uid>); nullopt when the private directory cannot
    // be made or is not private.
    static std::optional<std::filesystem::path> socketPath(
        const std::string& instanceName,
        std::optional<std::filesystem::path> runtimeDirectory = {});

    // A later launch: hands `request` to the running instance; false when none answers.
    static bool sendToRunningInstance(const std::filesystem::path& socket, const Request& request);

    // The first launch: listens for requests; false when it cannot listen.
    bool listen(const std::filesystem::path& socket, std::function<void(const Request&)> handler);
    // Lets go of the socket (a new version is taking over); listen() takes it back.
    void stopListening();

    static std::string encode(const Request& request);
    // nullopt for a line that is no request.
    static std::optional<Request> decode(const std::string& line);

private:
    QLocalServer server_;
    std::function<void(const Request&)> handler_;
};

}  // namespace mw
