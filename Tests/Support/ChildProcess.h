#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A process a test starts (a virtual display, a window manager, a test client, the
// application's own command line). Its standard output and error can be read through pipes;
// the process is ended by its own pid (SIGTERM, then SIGKILL) when the object goes, so a
// failing test never leaves it behind.
//
// THREADING CONTRACT: one thread at a time (the test's).
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> arguments;  // arguments[0] is the program (searched in PATH)
        // Set (or, with an empty value, removed) in the child's environment.
        std::map<std::string, std::string> environment;
        bool captureStdout = true;
        bool captureStderr = true;
        // Gives the child a pipe on standard input (write with writeStdin()).
        bool pipeStdin = false;
        // File descriptors the child inherits under the same numbers (for -displayfd).
        std::vector<int> inheritedFds;
    };

    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of standard output, waiting at most `timeout`; absent at the end of the
    // output or when the time is up.
    std::optional<std::string> readStdoutLine(std::chrono::milliseconds timeout);
    void writeStdin(const std::string& text);
    void closeStdin();

    void sendSignal(int signal) const;
    // Waits for the exit; the exit status (128 + signal when killed), or absent on timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // SIGTERM, a grace period, then SIGKILL; returns the exit status.
    int terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    bool hasExited() const { return exitStatus_.has_value(); }

    // Everything read from the pipes so far (waitForExit() drains them to the end).
    const std::string& stdoutText() const { return stdout_; }
    const std::string& stderrText() const { return stderr_; }

private:
    void drainPipes(int timeoutMs);

    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    int stdinFd_ = -1;
    std::string stdout_;
    std::size_t stdoutConsumed_ = 0;
    std::string stderr_;
    std::optional<int> exitStatus_;
};

// The result of running a command to its end.
struct CommandResult {
    int exitStatus = -1;
    std::string stdoutText;
    std::string stderrText;
};

// Runs a command and waits for it (at most `timeout`, then it is killed).
CommandResult runCommand(ChildProcess::Options options,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace testsupport
