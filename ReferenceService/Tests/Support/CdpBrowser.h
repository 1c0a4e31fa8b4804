#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ReferenceService/Tests/Support/ChildProcess.h"

namespace mws::test {

// Headless Chromium driven through the DevTools protocol over a pipe (--remote-debugging-pipe:
// the browser reads commands on its descriptor 3 and answers on 4, each message a JSON text
// ended by a NUL byte). No debugging port is opened at all; pages are loopback addresses.
//
// THREADING CONTRACT: one owner thread.
class CdpBrowser {
public:
    // The Chromium binary when it is installed.
    static std::optional<std::filesystem::path> chromium();

    // `trustedSpki`: base64 SHA-256 of the one server key the browser is to trust besides the
    // system's roots (the service's development certificate).
    CdpBrowser(const std::filesystem::path& binary, const std::filesystem::path& profile,
               const std::string& trustedSpki);
    ~CdpBrowser();
    CdpBrowser(const CdpBrowser&) = delete;
    CdpBrowser& operator=(const CdpBrowser&) = delete;

    // Opens a blank page and returns its session id for the calls below.
    std::string openPage();
    // Sends a command and returns its result; throws std::runtime_error with the browser's
    // error or on time-out.
    nlohmann::json call(const std::string& method, const nlohmann::json& params,
                        const std::string& sessionId = "",
                        std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Navigates and waits for the page's load event.
    void navigate(const std::string& sessionId, const std::string& url);
    // Waits for the next event of this name on this session (events seen earlier count).
    nlohmann::json waitForEvent(const std::string& sessionId, const std::string& method,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Evaluates an expression in the page, awaiting a promise; returns its value. Throws with
    // the page's exception text when it throws.
    nlohmann::json evaluate(const std::string& sessionId, const std::string& expression,
                            std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // What the page shows, as the bytes of a PNG file.
    std::string screenshotPng(const std::string& sessionId);

    const std::string& log() const;

private:
    void send(const nlohmann::json& message);
    // Reads one message into the event queue or returns it when it is the answer to `id`.
    std::optional<nlohmann::json> receive(std::chrono::milliseconds timeout);

    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    std::unique_ptr<ChildProcess> process_;
    std::string buffer_;
    std::deque<nlohmann::json> events_;
    std::vector<nlohmann::json> answers_;
    int nextId_ = 1;
};

}  // namespace mws::test
