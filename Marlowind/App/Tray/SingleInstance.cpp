/*
 * Keeps one running copy per socket path. The listening instance accepts local-socket connections
 * and reads one line from each. It decodes that line into a Request, answers "ok" or "error", and
 * then passes the request to the stored handler. A later launch builds the same path with
 * socketPath, encodes its request and waits for that answer line. stopListening drops the
 * newConnection slots and closes the server, so listen must be called again before requests are
 * taken.
 */
#include "Marlowind/App/Tray/SingleInstance.h"

#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace mw {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 3000;
// Bounds a request line: a peer whose buffered bytes pass this without a newline is aborted, and
// readLine is capped at it.
constexpr qint64 kMaxRequestBytes = 16 * 1024;

// A directory only its owner can use: made 0700 when missing; refused when it is a symbolic
// link, not a directory, someone else's, or open to others.
bool isPrivateDirectory(const std::filesystem::path& directory) {
    // An existing entry, including a symbolic link, gives EEXIST and is judged by lstat below;
    // lstat does not follow links, so a link fails S_ISDIR.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    if (::lstat(directory.c_str(), &status) != 0) {
        return false;
    }
    // The 077 mask rejects any group or other bit: 0700 passes, while 0755 leaves 055 and fails.
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

}  // namespace

std::optional<std::filesystem::path> SingleInstance::socketPath(
    const std::string& instanceName, std::optional<std::filesystem::path> runtimeDirectory) {
    std::filesystem::path base;
    if (runtimeDirectory) {
        base = *runtimeDirectory;
    } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
        base = xdg;
    } else {
        // The base is keyed by uid, so uid 1000 gives /tmp/marlowind-1000; /tmp is shared, so this
        // base must itself pass the privacy check.
        base = "/tmp/marlowind-" + std::to_string(::getuid());
        if (!isPrivateDirectory(base)) {
            return std::nullopt;
        }
    }
    // A base from the argument or XDG_RUNTIME_DIR is not checked; only this subdirectory is.
    const std::filesystem::path directory = base / "marlowind";
    if (!isPrivateDirectory(directory)) {
        return std::nullopt;
    }
    return directory / (instanceName + ".socket");
}

std::string SingleInstance::encode(const Request& request) {
    if (request.kind == Request::Kind::openUrl) {
        return "open-url " + request.url + "\n";
    }
    return "reopen\n";
}

std::optional<SingleInstance::Request> SingleInstance::decode(const std::string& line) {
    std::string text = line;
    // Strips every trailing '\n' and '\r', so "reopen\r\n" decodes like "reopen".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    if (text == "reopen") {
        return Request{Request::Kind::reopen, {}};
    }
    const std::string prefix = "open-url ";
    // rfind at position 0 tests the prefix, and the size test rejects "open-url " with no address.
    if (text.rfind(prefix, 0) == 0 && text.size() > prefix.size() &&
        text.find('\n') == std::string::npos) {
        return Request{Request::Kind::openUrl, text.substr(prefix.size())};
    }
    return std::nullopt;
}

bool SingleInstance::sendToRunningInstance(const std::filesystem::path& socket,
                                           const Request& request) {
    QLocalSocket connection;
    connection.connectToServer(QString::fromStdString(socket.string()));
    if (!connection.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    connection.write(QByteArray::fromStdString(encode(request)));
    if (!connection.waitForBytesWritten(kAnswerTimeoutMs)) {
        return false;
    }
    // Data may arrive in pieces. Each wait gets the full answer timeout, so the total wait can
    // exceed kAnswerTimeoutMs.
    while (!connection.canReadLine()) {
        if (!connection.waitForReadyRead(kAnswerTimeoutMs)) {
            return false;
        }
    }
    // Any answer but "ok", including "error" for an undecodable request, counts as false.
    return connection.readLine().trimmed() == "ok";
}

void SingleInstance::stopListening() {
    // Removes every slot on newConnection, so a later listen() does not add a second handler
    // lambda beside the old one.
    QObject::disconnect(&server_, &QLocalServer::newConnection, nullptr, nullptr);
    server_.close();
}

bool SingleInstance::listen(const std::filesystem::path& socket,
                            std::function<void(const Request&)> handler) {
    handler_ = std::move(handler);
    // A socket file left by an instance that crashed: nobody answered on it.
    QLocalServer::removeServer(QString::fromStdString(socket.string()));
    // Limits access to the socket to the current user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(QString::fromStdString(socket.string()))) {
        return false;
    }
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
        while (QLocalSocket* connection = server_.nextPendingConnection()) {
            // Each accepted connection frees itself once the peer disconnects.
            QObject::connect(connection, &QLocalSocket::disconnected, connection,
                             &QObject::deleteLater);
            QObject::connect(connection, &QLocalSocket::readyRead, connection, [this, connection] {
                // Without a full line yet, it returns and waits for the next readyRead.
                if (!connection->canReadLine()) {
                    if (connection->bytesAvailable() > kMaxRequestBytes) {
                        connection->abort();
                    }
                    return;
                }
                const auto request = decode(connection->readLine(kMaxRequestBytes).toStdString());
                // The reply is flushed and the connection closed before the handler runs. The
                // sending launch therefore gets its answer without waiting on the handler.
                connection->write(request ? "ok\n" : "error\n");
                connection->flush();
                connection->disconnectFromServer();
                if (request && handler_) {
                    handler_(*request);
                }
            });
        }
    });
    return true;
}

}  // namespace mw
