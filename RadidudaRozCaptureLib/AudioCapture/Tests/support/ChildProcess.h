#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace rrc::testing {

// A process the test started itself, ended by its own pid. The environment is the test's own
// with `environment` laid over it.
//
// THREADING CONTRACT: one test thread.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& environment,
                 const std::string& logPath = "/dev/null");
    // Ends the process (SIGTERM, then SIGKILL after a grace period) and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool isRunning();
    void terminate();

    // Runs a command to its end and returns its standard output; throws when it exits with an
    // error.
    static std::string run(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment);

private:
    pid_t pid_ = -1;
};

}  // namespace rrc::testing
