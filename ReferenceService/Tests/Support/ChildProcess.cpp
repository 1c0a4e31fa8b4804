/*
 * Starts a program with posix_spawnp, with its stdin, stdout and stderr tied to pipes, and
 * collects both outputs into strings as pump() reads them. readLine(), wait() and terminate() all
 * go through pump(). reap() keeps pumping while it polls for the exit, so a child blocked on a
 * full pipe can still finish. Once reaped, the status is kept in status_: later waits return it at
 * once, and the destructor only terminates a child not yet reaped.
 */
#include "ReferenceService/Tests/Support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace mws::test {
namespace {

// Close-on-exec keeps every pipe end out of the child except the copies the spawn's dup2 actions
// put on its descriptors.
void makePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, Options options) {
    int out[2];
    int err[2];
    int in[2];
    makePipe(out);
    makePipe(err);
    makePipe(in);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Each pair becomes dup2(ours, child's number); CdpBrowser hands over descriptors 3 and 4 this
    // way.
    for (const auto& [childFd, ourFd] : options.inheritedFds) {
        posix_spawn_file_actions_adddup2(&actions, ourFd, childFd);
    }
    // The child starts with default signal handling and mask, whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    // An empty mask plus default dispositions for every signal, so a signal the runner blocks or
    // ignores still reaches and ends the child.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv points into `arguments`, which outlives the spawn call; posix_spawnp searches PATH for
    // argv[0].
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int result = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Our copies of the child's ends are closed so reads see end of file once the child exits.
    close(out[1]);
    close(err[1]);
    close(in[0]);
    stdoutFd_ = out[0];
    stderrFd_ = err[0];
    if (options.stdinText) {
        [[maybe_unused]] ssize_t written =
            write(in[1], options.stdinText->data(), options.stdinText->size());
    }
    // Closing the write end always gives the child end of input, even when no stdinText was given.
    close(in[1]);
    if (result != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + arguments.front());
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) {
        terminate(std::chrono::seconds(5));
    }
    close(stdoutFd_);
    close(stderrFd_);
}

// Polls the pipes still open, then makes at most one 4096-byte read from each ready pipe and
// returns true only if bytes arrived. A read of zero, as after POLLHUP, marks that pipe finished.
bool ChildProcess::pump(std::chrono::milliseconds timeout) {
    // A closed pipe is left out of the poll (negative descriptors are ignored).
    pollfd fds[2] = {{stdoutEof_ ? -1 : stdoutFd_, POLLIN, 0},
                     {stderrEof_ ? -1 : stderrFd_, POLLIN, 0}};
    // With both pipes closed there is nothing to poll, so it sleeps at most 5 ms to keep callers'
    // loops from spinning.
    if (stdoutEof_ && stderrEof_) {
        std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(5)));
        return false;
    }
    int ready = poll(fds, 2, static_cast<int>(timeout.count()));
    if (ready <= 0) {
        return false;
    }
    bool gotData = false;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? stdout_ : stderr_).append(buffer, static_cast<size_t>(got));
                gotData = true;
            } else {
                (i == 0 ? stdoutEof_ : stderrEof_) = true;
            }
        }
    }
    return gotData;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // stdout_ keeps all output for standardOutput(), and lineStart_ marks how much readLine()
        // has handed out. Lines come without their '\n', and text after the last newline is never
        // returned once output ends.
        size_t end = stdout_.find('\n', lineStart_);
        if (end != std::string::npos) {
            std::string line = stdout_.substr(lineStart_, end - lineStart_);
            lineStart_ = end + 1;
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stdoutEof_) {
            return std::nullopt;
        }
        pump(left);
    }
}

int ChildProcess::reap(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status = 0;
        // WNOHANG lets the loop drain the pipes for 5 ms between checks.
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = status;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // Past the deadline the child is killed and waited for without a limit, so status_ is
            // always set when the loop ends.
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            status_ = status;
            break;
        }
        pump(std::chrono::milliseconds(5));
    }
    // Drains output left in the pipes, stopping once both are closed or a 100 ms pump brings no
    // bytes.
    while (!(stdoutEof_ && stderrEof_) && pump(std::chrono::milliseconds(100))) {
    }
    return *status_;
}

int ChildProcess::terminate(std::chrono::milliseconds timeout) {
    // A reaped child gets no SIGTERM, and reap() then returns the kept status at once.
    if (!status_) {
        kill(pid_, SIGTERM);
    }
    return reap(timeout);
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
    return reap(timeout);
}

ChildProcess::Result ChildProcess::run(const std::vector<std::string>& arguments,
                                       std::optional<std::string> stdinText) {
    ChildProcess child(arguments, Options{{}, std::move(stdinText)});
    int status = child.wait();
    // A child ended by a signal has no exit code and is reported as -1; the output strings are
    // copied out before the child is destroyed.
    return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, child.standardOutput(),
                  child.standardError()};
}

}  // namespace mws::test
