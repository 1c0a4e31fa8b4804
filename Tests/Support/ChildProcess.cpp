/*
 * Starts and supervises one child process. The constructor prepares pipes, environment and argv,
 * forks, rewires the child's standard streams and execs it, and the parent keeps only its own pipe
 * ends. drainPipes appends whatever is readable to stdout_ and stderr_, and both readStdoutLine
 * and waitForExit call it. waitForExit sets exitStatus_ once, and sendSignal and the destructor
 * check it. terminate escalates from SIGTERM to SIGKILL, and runCommand combines start, wait and
 * kill for one-shot commands.
 */
#include "Tests/Support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

// O_CLOEXEC keeps these descriptors from leaking into any exec'd program; the copies dup2 makes in
// the child do not carry the flag, so the redirected standard streams survive exec.
void makePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
}

// Merges this process's environment with `changes`, where an empty value deletes the key. For
// example, with PATH=/bin inherited and changes {PATH:"", X:"1"}, the result is only X=1. Entries
// without '=' are dropped, and the output is sorted by key.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [key, value] : changes) {
        if (value.empty()) {
            merged.erase(key);
        } else {
            merged[key] = value;
        }
    }
    std::vector<std::string> result;
    for (const auto& [key, value] : merged) {
        result.push_back(key + "=" + value);
    }
    return result;
}

std::chrono::steady_clock::time_point deadlineAfter(std::chrono::milliseconds timeout) {
    return std::chrono::steady_clock::now() + timeout;
}

// Clamps a passed deadline to 0, which callers read as timed out, and it keeps poll's timeout
// non-negative.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

ChildProcess::ChildProcess(Options options) {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int in[2] = {-1, -1};
    if (options.captureStdout)
        makePipe(out);
    if (options.captureStderr)
        makePipe(err);
    if (options.pipeStdin)
        makePipe(in);
    // Everything the child needs is prepared before fork: only async-signal-safe calls after.
    std::vector<std::string> environment = childEnvironment(options.environment);
    // envp and argv point into `environment` and the by-value `options.arguments`, and both stay
    // alive until exec in the child.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& argument : options.arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Recorded before fork so the child can tell whether its parent is still the one that forked
    // it.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        if (out[1] >= 0)
            dup2(out[1], STDOUT_FILENO);
        if (err[1] >= 0)
            dup2(err[1], STDERR_FILENO);
        // Without a stdin pipe the child reads /dev/null, never the test's own input.
        if (in[0] >= 0) {
            dup2(in[0], STDIN_FILENO);
        } else {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
        }
        // Clearing FD_CLOEXEC keeps exactly these descriptors open across exec under their current
        // numbers.
        for (int fd : options.inheritedFds) {
            fcntl(fd, F_SETFD, 0);
        }
        // Its own process group, so a Ctrl-C at the test's terminal reaches only the test.
        setpgid(0, 0);
        // A test that crashes must not leave its display or bus behind holding ctest's output
        // pipe open: the child ends with the thread that started it (tests start long-lived
        // children on their main thread).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the death signal would never come, so the
        // reparented child exits instead of running unowned.
        if (getppid() != parent) {
            _exit(127);
        }
        // argv[0] is searched in PATH; a failed exec shows up only as exit status 127, not as an
        // exception here.
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes the child's ends, so the read ends reach end-of-file once the child, and
    // anything it shares them with, has exited.
    if (out[1] >= 0)
        close(out[1]);
    if (err[1] >= 0)
        close(err[1]);
    if (in[0] >= 0)
        close(in[0]);
    stdoutFd_ = out[0];
    stderrFd_ = err[0];
    stdinFd_ = in[1];
}

// If no exit was recorded, the child gets SIGTERM with a 2 s grace before SIGKILL; the pipes are
// closed afterwards.
ChildProcess::~ChildProcess() {
    if (!exitStatus_) {
        terminate(std::chrono::milliseconds(2000));
    }
    for (int fd : {stdoutFd_, stderrFd_, stdinFd_}) {
        if (fd >= 0)
            close(fd);
    }
}

// One poll, then at most one read of up to 64 KiB per stream. Closed descriptors (-1) are ignored
// by poll. A read of 0 or an error closes the stream and marks it -1, which is how end of output
// is recorded.
void ChildProcess::drainPipes(int timeoutMs) {
    pollfd fds[2] = {{stdoutFd_, POLLIN, 0}, {stderrFd_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) {
        return;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
        if (count > 0) {
            (i == 0 ? stdout_ : stderr_).append(buffer, static_cast<std::size_t>(count));
        } else {
            close(fds[i].fd);
            (i == 0 ? stdoutFd_ : stderrFd_) = -1;
        }
    }
}

// stdoutConsumed_ marks where unread output starts; stdout_ keeps everything, so stdoutText()
// still returns the whole output. Text after the last newline is never returned as a line.
std::optional<std::string> ChildProcess::readStdoutLine(std::chrono::milliseconds timeout) {
    const auto deadline = deadlineAfter(timeout);
    while (true) {
        const std::size_t end = stdout_.find('\n', stdoutConsumed_);
        if (end != std::string::npos) {
            std::string line = stdout_.substr(stdoutConsumed_, end - stdoutConsumed_);
            stdoutConsumed_ = end + 1;
            return line;
        }
        // Keeps waiting while either pipe is open, because drainPipes reads both.
        if ((stdoutFd_ < 0 && stderrFd_ < 0) || millisecondsLeft(deadline) == 0) {
            return std::nullopt;
        }
        drainPipes(millisecondsLeft(deadline));
    }
}

void ChildProcess::writeStdin(const std::string& text) {
    if (stdinFd_ >= 0) {
        const ssize_t ignored = write(stdinFd_, text.data(), text.size());
        (void)ignored;
    }
}

// Closing the write end gives the child end-of-file on its standard input.
void ChildProcess::closeStdin() {
    if (stdinFd_ >= 0) {
        close(stdinFd_);
        stdinFd_ = -1;
    }
}

// No signal is sent once an exit was recorded, because the pid may then belong to another process.
void ChildProcess::sendSignal(int signal) const {
    if (!exitStatus_ && pid_ > 0) {
        kill(pid_, signal);
    }
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = deadlineAfter(timeout);
    while (!exitStatus_) {
        int status = 0;
        const pid_t result = waitpid(pid_, &status, WNOHANG);
        if (result == pid_) {
            // A child killed by SIGTERM (15) yields 128 + 15 = 143.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (millisecondsLeft(deadline) == 0) {
            return std::nullopt;
        }
        // Reading the pipes while waiting keeps a chatty child from blocking on a full pipe.
        if (stdoutFd_ >= 0 || stderrFd_ >= 0) {
            drainPipes(std::min(20, millisecondsLeft(deadline)));
        } else {
            // With no pipes left, poll on zero descriptors serves as a sleep of at most 20 ms.
            poll(nullptr, 0, std::min(20, millisecondsLeft(deadline)));
        }
    }
    // What the child wrote before it ended; a grandchild that kept the pipes open is not
    // waited for beyond a moment.
    const auto drainDeadline = deadlineAfter(std::chrono::milliseconds(2000));
    while ((stdoutFd_ >= 0 || stderrFd_ >= 0) && millisecondsLeft(drainDeadline) > 0) {
        drainPipes(millisecondsLeft(drainDeadline));
    }
    return exitStatus_;
}

// Returns -1 if even SIGKILL does not lead to an observed exit within 10 s.
int ChildProcess::terminate(std::chrono::milliseconds grace) {
    sendSignal(SIGTERM);
    if (const auto status = waitForExit(grace)) {
        return *status;
    }
    sendSignal(SIGKILL);
    return waitForExit(std::chrono::seconds(10)).value_or(-1);
}

// On timeout the command is ended with terminate's default 3000 ms grace; the captured output is
// taken afterwards, once waitForExit has drained the pipes.
CommandResult runCommand(ChildProcess::Options options, std::chrono::milliseconds timeout) {
    ChildProcess process(std::move(options));
    CommandResult result;
    const auto status = process.waitForExit(timeout);
    result.exitStatus = status ? *status : process.terminate();
    result.stdoutText = process.stdoutText();
    result.stderrText = process.stderrText();
    return result;
}

}  // namespace testsupport
