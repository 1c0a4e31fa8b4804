#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mw::test {

// The reference web service, started by a test on loopback with a fresh data folder and a
// fault plan, and ended by its own pid when the test is done.
class ReferenceServiceProcess {
public:
    // Starts `marlowind-service --data DIR --port 0 --dev --faults FILE [extraArguments...]`
    // and waits for its "listening on https://HOST:PORT" line. Throws std::runtime_error when it
    // does not come.
    explicit ReferenceServiceProcess(const std::filesystem::path& dataDirectory,
                                     const std::vector<std::string>& extraArguments = {});
    ~ReferenceServiceProcess();
    ReferenceServiceProcess(const ReferenceServiceProcess&) = delete;
    ReferenceServiceProcess& operator=(const ReferenceServiceProcess&) = delete;

    // "localhost:PORT", the host both the API and the web app are reached at.
    std::string host() const { return "localhost:" + std::to_string(port_); }
    int port() const { return port_; }
    const std::filesystem::path& caFile() const { return caFile_; }
    const std::filesystem::path& dataDirectory() const { return dataDirectory_; }

    // Replaces the fault plan; the service reads it again before the next request.
    void setFaults(const std::string& faultsJson);

    // Signs the demo user in through the browser form and returns the callback address the
    // service redirects to (the address the browser would open). `state` is the recorder's
    // sign-in state the form carries, none when empty.
    std::string signInCallbackAddress(const std::string& state = "") const;

    static constexpr const char* kDemoEmail = "demo@marlowind.local";
    static constexpr const char* kDemoPassword = "marlowind-demo";

private:
    std::filesystem::path dataDirectory_;
    std::filesystem::path faultsFile_;
    std::filesystem::path caFile_;
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int port_ = 0;
    int faultsVersion_ = 0;
};

// A port on loopback that nothing listens on (bound, then closed).
int closedLoopbackPort();

}  // namespace mw::test
