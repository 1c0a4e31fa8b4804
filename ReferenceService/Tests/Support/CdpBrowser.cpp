/*
 * Starts a headless Chromium child process and speaks the DevTools protocol to it over two pipes.
 * One pipe carries NUL-terminated JSON commands in, and the other carries answers and events out.
 * call() sends a command with a fresh id and reads messages until the answer with that id arrives;
 * it parks every id-less event in events_ for waitForEvent() and drops answers to other ids.
 * receive() keeps partial input in buffer_ between calls, so several messages read in one block
 * are handed out one at a time. openPage() comes first, because its session id routes all page
 * commands.
 */
#include "ReferenceService/Tests/Support/CdpBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "ReferenceService/Core/Security/TokenGenerator.h"

namespace mws::test {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Checks only these two fixed paths, in order, for execute permission; PATH is not searched.
std::optional<std::filesystem::path> CdpBrowser::chromium() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (access(candidate, X_OK) == 0) {
            return std::filesystem::path(candidate);
        }
    }
    return std::nullopt;
}

// The child gets the read end of `commands` as its descriptor 3 and the write end of `answers` as
// its descriptor 4, the numbers --remote-debugging-pipe uses.
CdpBrowser::CdpBrowser(const std::filesystem::path& binary, const std::filesystem::path& profile,
                       const std::string& trustedSpki) {
    int commands[2];
    int answers[2];
    // Close-on-exec keeps these ends out of the browser; only the duplicates made on descriptors 3
    // and 4 by the spawn's dup2 actions are inherited.
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> arguments = {
        binary.string(),
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        "--disable-dev-shm-usage",
        "--mute-audio",
        // Cookies stay in the profile: a keyring on the session bus would ask a person first.
        "--password-store=basic",
        "--autoplay-policy=no-user-gesture-required",
        "--user-data-dir=" + profile.string(),
        "--ignore-certificate-errors-spki-list=" + trustedSpki,
        "--remote-debugging-pipe",
        "about:blank",
    };
    process_ = std::make_unique<ChildProcess>(
        arguments, ChildProcess::Options{{{3, commands[0]}, {4, answers[1]}}, std::nullopt});
    // Our copies of the child's ends are closed so that, once the browser exits, reading
    // fromBrowser_ hits end of file instead of blocking.
    close(commands[0]);
    close(answers[1]);
    toBrowser_ = commands[1];
    fromBrowser_ = answers[0];
}

// Browser.close goes out with an id no call waits for. Closing toBrowser_ afterwards also ends the
// browser's input, and wait() sends SIGKILL if the browser has not exited within ten seconds.
CdpBrowser::~CdpBrowser() {
    try {
        send({{"id", nextId_++}, {"method", "Browser.close"}});
    } catch (const std::exception&) {
        // The browser is gone already; terminate() below reaps it.
    }
    close(toBrowser_);
    process_->wait(std::chrono::seconds(10));
    close(fromBrowser_);
}

const std::string& CdpBrowser::log() const {
    return process_->standardError();
}

// Every protocol message ends with a NUL byte, so one is appended after the JSON text; the loop
// repeats short writes until every byte is out, and a zero or failed write throws.
void CdpBrowser::send(const json& message) {
    std::string text = message.dump();
    text.push_back('\0');
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(toBrowser_, text.data() + done, text.size() - done);
        if (written <= 0) {
            throw std::runtime_error("the browser does not take commands");
        }
        done += static_cast<size_t>(written);
    }
}

std::optional<json> CdpBrowser::receive(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (true) {
        // A full message is waiting once buffer_ holds a NUL, and the bytes after it stay for the
        // next call: `{"id":1}\0{"me` yields {"id":1} now and keeps `{"me` until more arrives.
        size_t end = buffer_.find('\0');
        if (end != std::string::npos) {
            json message = json::parse(buffer_.substr(0, end));
            buffer_.erase(0, end + 1);
            return message;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd fd{fromBrowser_, POLLIN, 0};
        // A timed-out or interrupted poll loops back, and the deadline check above then returns
        // empty once time is up.
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char block[65536];
        ssize_t got = read(fromBrowser_, block, sizeof block);
        // Zero bytes means the browser closed its end; the exception carries the stderr text
        // gathered so far.
        if (got <= 0) {
            throw std::runtime_error("the browser closed its pipe: " + process_->standardError());
        }
        buffer_.append(block, static_cast<size_t>(got));
    }
}

json CdpBrowser::call(const std::string& method, const json& params, const std::string& sessionId,
                      std::chrono::milliseconds timeout) {
    // Ids grow by one per command and are shared with the destructor's Browser.close, so each
    // answer matches a single call.
    int id = nextId_++;
    json message = {{"id", id}, {"method", method}, {"params", params}};
    if (!sessionId.empty()) {
        message["sessionId"] = sessionId;
    }
    send(message);
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        std::optional<json> received =
            receive(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        if (!received) {
            break;
        }
        // Messages without an id are events; queuing them means an event that arrives while this
        // call waits is still there for waitForEvent().
        if (!received->contains("id")) {
            events_.push_back(std::move(*received));
            continue;
        }
        if ((*received)["id"] != id) {
            continue;  // the answer to a command nobody waits for (Browser.close)
        }
        if (received->contains("error")) {
            throw std::runtime_error(method + ": " + (*received)["error"].dump());
        }
        return (*received)["result"];
    }
    throw std::runtime_error(method + ": no answer in time");
}

json CdpBrowser::waitForEvent(const std::string& sessionId, const std::string& method,
                              std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (true) {
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            // Scans queued events oldest first. The match and every event queued before it are
            // erased, so an event is never returned twice, but earlier events of other names are
            // discarded too.
            if ((*it)["method"] == method && it->value("sessionId", "") == sessionId) {
                json event = *it;
                events_.erase(events_.begin(), it + 1);
                return event;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        std::optional<json> received = left.count() > 0 ? receive(left) : std::nullopt;
        if (!received) {
            throw std::runtime_error("no " + method + " event in time");
        }
        // Answers read here belong to no waiting call and are dropped; only events are queued, and
        // then the scan above runs again.
        if (!received->contains("id")) {
            events_.push_back(std::move(*received));
        }
    }
}

// With flatten, the page's messages travel on the same pipe tagged with sessionId. Page.enable and
// Runtime.enable switch on the page's events, which navigate() needs for Page.loadEventFired.
std::string CdpBrowser::openPage() {
    json target = call("Target.createTarget", {{"url", "about:blank"}});
    json attached =
        call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}});
    std::string sessionId = attached["sessionId"];
    call("Page.enable", json::object(), sessionId);
    call("Runtime.enable", json::object(), sessionId);
    return sessionId;
}

void CdpBrowser::navigate(const std::string& sessionId, const std::string& url) {
    // Stale events are cleared so a load event from an earlier page cannot end the wait below.
    events_.clear();
    json result = call("Page.navigate", {{"url", url}}, sessionId);
    if (result.contains("errorText")) {
        throw std::runtime_error("navigation to " + url + " failed: " + result["errorText"].dump());
    }
    waitForEvent(sessionId, "Page.loadEventFired");
}

json CdpBrowser::evaluate(const std::string& sessionId, const std::string& expression,
                          std::chrono::milliseconds timeout) {
    // The browser gets `timeout` for the script and call() waits five seconds longer; with the
    // default of 20 s the browser's own time-out error can still arrive within the 25 s wait.
    json result = call("Runtime.evaluate",
                       {{"expression", expression},
                        {"awaitPromise", true},
                        {"returnByValue", true},
                        {"timeout", timeout.count()}},
                       sessionId, timeout + std::chrono::seconds(5));
    if (result.contains("exceptionDetails")) {
        const json& details = result["exceptionDetails"];
        // Prefers the thrown value's description, then the summary text, then the bare word
        // "exception".
        std::string text =
            details.contains("exception") && details["exception"].contains("description")
                ? details["exception"]["description"].get<std::string>()
                : details.value("text", "exception");
        throw std::runtime_error("page script failed: " + text);
    }
    // A result without a value, such as undefined, yields null JSON.
    return result["result"].value("value", json());
}

std::string CdpBrowser::screenshotPng(const std::string& sessionId) {
    const json shot = call("Page.captureScreenshot", {{"format", "png"}}, sessionId);
    // Standard base64, turned into base64url to decode it.
    std::string data = shot.value("data", "");
    // The browser sends standard base64, but the decoder takes base64url, so '+' becomes '-', '/'
    // becomes '_' and '=' padding is dropped: "ab+/==" turns into "ab-_".
    std::replace(data.begin(), data.end(), '+', '-');
    std::replace(data.begin(), data.end(), '/', '_');
    data.erase(std::remove(data.begin(), data.end(), '='), data.end());
    const std::optional<std::string> png = TokenGenerator::fromBase64Url(data);
    if (!png) {
        throw std::runtime_error("the browser's screenshot is not base64");
    }
    return *png;
}

}  // namespace mws::test
