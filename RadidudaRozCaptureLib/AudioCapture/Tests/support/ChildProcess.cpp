/*
 * Starts test helper processes with posix_spawnp, each with the test's environment plus overrides
 * and with standard input from /dev/null. A ChildProcess keeps a long-running process whose output
 * goes to a log file, and stops it on destruction. run() instead waits for a command to finish and
 * returns its standard output, throwing when it fails.
 */
#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace rrc::testing {

namespace {

// The test's environment with `overrides` laid over it, as "KEY=value" strings.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& overrides) {
    // A map lets overrides replace inherited values and yields the variables sorted by name.
    // Entries without '=' are dropped.
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [key, value] : overrides) {
        merged[key] = value;
    }
    std::vector<std::string> result;
    for (const auto& [key, value] : merged) {
        result.push_back(key + "=" + value);
    }
    return result;
}

// Pointers into each string's buffer, plus the terminating null that posix_spawnp requires. The
// strings must stay alive while these pointers are used.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

pid_t spawn(const std::vector<std::string>& argv,
            const std::map<std::string, std::string>& environment,
            posix_spawn_file_actions_t* actions) {
    // Copied because pointers() needs mutable strings. args and env stay alive until posix_spawnp
    // has returned.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = mergedEnvironment(environment);
    auto argPointers = pointers(args);
    auto envPointers = pointers(env);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] and reports failure through its return value, not
    // errno.
    const int result = posix_spawnp(&pid, args[0].c_str(), actions, nullptr, argPointers.data(),
                                    envPointers.data());
    if (result != 0) {
        throw std::runtime_error("Cannot start " + argv[0] + ": " + std::strerror(result));
    }
    return pid;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment,
                           const std::string& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Appends rather than truncates, so restarts add to the same log.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The file actions run in order, so standard error joins standard output only after the log is
    // open.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The file actions are destroyed on both the success and the failure path.
    try {
        pid_ = spawn(argv, environment, &actions);
    } catch (...) {
        posix_spawn_file_actions_destroy(&actions);
        throw;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    terminate();
}

bool ChildProcess::isRunning() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    // Reaps the child once it has exited; pid_ set to -1 then marks it as gone, so it is never
    // waited on again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void ChildProcess::terminate() {
    if (!isRunning()) {
        return;
    }
    ::kill(pid_, SIGTERM);
    // Sends SIGTERM first, then polls up to 200 times 10 ms apart (about 2 s) before falling back
    // to SIGKILL and a blocking wait.
    for (int attempt = 0; attempt < 200; ++attempt) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string ChildProcess::run(const std::vector<std::string>& argv,
                              const std::map<std::string, std::string>& environment) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child's standard output becomes the pipe's write end. Both original descriptors are
    // closed in the child, so only the duplicate stays open there.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t pid = -1;
    try {
        pid = spawn(argv, environment, &actions);
    } catch (...) {
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        throw;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The parent's write end was closed just above, so read returns 0 once the child closes its
    // output.
    std::string output;
    char chunk[4096];
    ssize_t count = 0;
    while ((count = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) {
        output.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Ending through a signal or with a nonzero exit code throws, carrying whatever the child
    // printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed: " + output);
    }
    return output;
}

}  // namespace rrc::testing
