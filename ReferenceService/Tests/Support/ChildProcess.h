#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mws::test {

// A started program whose standard output and error the test reads. It is ended by its own
// process id (SIGTERM, then SIGKILL if it does not go) and reaped; never by name.
//
// THREADING CONTRACT: one owner thread.
class ChildProcess {
public:
    struct Options {
        // Descriptors of this process to hand to the child as (child's number, our descriptor).
        std::vector<std::pair<int, int>> inheritedFds;
        std::optional<std::string> stdinText;
    };

    ChildProcess(const std::vector<std::string>& arguments, Options options);
    explicit ChildProcess(const std::vector<std::string>& arguments)
        : ChildProcess(arguments, Options{}) {}
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next line of standard output; absent at end of output or after `timeout`.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Sends SIGTERM and waits up to `timeout`; then SIGKILL. Returns the exit status as
    // waitpid reports it.
    int terminate(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for the exit (up to `timeout`, then SIGKILL) and reads the rest of the output.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    const std::string& standardOutput() const { return stdout_; }
    const std::string& standardError() const { return stderr_; }

    // Runs a command to its end: exit code (or -1 when it did not exit normally).
    struct Result {
        int exitCode = -1;
        std::string standardOutput;
        std::string standardError;
    };
    static Result run(const std::vector<std::string>& arguments,
                      std::optional<std::string> stdinText = std::nullopt);

private:
    bool pump(std::chrono::milliseconds timeout);
    int reap(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::string stdout_;
    std::string stderr_;
    std::size_t lineStart_ = 0;
    bool stdoutEof_ = false;
    bool stderrEof_ = false;
    std::optional<int> status_;
};

}  // namespace mws::test
