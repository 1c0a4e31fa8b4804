/*
 * Starts one program with posix_spawnp, its standard input on /dev/null and its standard output
 * and error on two pipes. The parent then drops its own write ends, reads both pipes with poll
 * until each reaches end of file, and only then waits for the exit status, so a child blocked on a
 * full pipe can still finish. Anything other than a normal exit with status 0 becomes a
 * CommandFailed whose text joins the status with the trimmed error output. Every CommandFailed
 * raised inside run() is printed as an "error:" line and rethrown unchanged.
 */
#include "Marlowind/DesktopPreparation/CommandRunner.h"

#include "Marlowind/DesktopPreparation/CommandFailed.h"
#include "Marlowind/DesktopPreparation/CommandOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

// Passed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace mw {
namespace {

// Both ends of a pipe, closed when dropped.
class Pipe {
public:
    Pipe() {
        // With O_CLOEXEC the child keeps none of these four descriptors; only the dup2 copies on
        // its descriptors 1 and 2 survive, because a dup2 copy does not carry the flag.
        if (::pipe2(fds_, O_CLOEXEC) != 0) {
            throw CommandFailed(std::string("cannot create a pipe: ") + std::strerror(errno));
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return fds_[0]; }
    int writeEnd() const { return fds_[1]; }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }

private:
    // Marks a closed end with -1, so a second close or the destructor leaves it alone.
    void closeEnd(int end) {
        if (fds_[end] >= 0) {
            ::close(fds_[end]);
            fds_[end] = -1;
        }
    }
    int fds_[2] = {-1, -1};
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Reads both pipes to their ends (a program that fills one pipe while we wait on the other
// would otherwise stall).
void drain(Pipe& out, Pipe& err, std::string& outText, std::string& errText) {
    // The two arrays are indexed alike: entry 0 is standard output, entry 1 standard error. `open`
    // counts the streams that have not ended.
    std::array<pollfd, 2> fds = {{{out.readEnd(), POLLIN, 0}, {err.readEnd(), POLLIN, 0}}};
    std::array<std::string*, 2> texts = {&outText, &errText};
    int open = 2;
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A stream that has ended gets fd -1, which poll ignores and this loop skips.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

int waitForExit(pid_t pid) {
    int status = 0;
    // Retried while interrupted by a signal; any other failure gives -1, which failureText reports
    // as not awaited.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

// Drops trailing newlines and spaces only, e.g. "cat: x: No such file or directory\n" loses its
// final newline.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Examples: an exit with status 1 and error output "cat: x: No such file\n" gives "exit status 1:
// cat: x: No such file"; SIGKILL with no error output gives "ended by signal 9".
std::string failureText(int status, const std::string& errText) {
    std::string description;
    if (status < 0) {
        description = "the program's end could not be awaited";
    } else if (WIFSIGNALED(status)) {
        description = "ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        description = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    const std::string detail = trimmed(errText);
    return detail.empty() ? description : description + ": " + detail;
}

}  // namespace

// Joined with single spaces and no quoting: "printf" with {"a  b", "x"} gives "printf a  b x".
std::string commandText(const std::string& program, const std::vector<std::string>& arguments) {
    std::string text = program;
    for (const std::string& argument : arguments) {
        text += ' ';
        text += argument;
    }
    return text;
}

std::string CommandRunner::run(const std::string& program,
                               const std::vector<std::string>& arguments) {
    // Printed before anything can fail, so an "error:" line always follows its "command:" line.
    printCommandLine("command:", commandText(program, arguments));
    try {
        Pipe out;
        Pipe err;
        SpawnActions actions;
        // A program that reads its input sees end of file at once instead of waiting on this
        // process's input.
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(actions.get(), out.writeEnd(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(actions.get(), err.writeEnd(), STDERR_FILENO);

        // The strings outlive the spawn call; const_cast is needed because posix_spawnp takes
        // char* const[]. argv[0] is the program as given, and the list ends with nullptr.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);

        pid_t pid = -1;
        // posix_spawnp returns an error number rather than setting errno, hence strerror(spawned)
        // below.
        const int spawned =
            ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
        if (spawned != 0) {
            throw CommandFailed("cannot start " + program + ": " + std::strerror(spawned));
        }
        // Until the parent's copies of the write ends are closed, the pipes never reach end of
        // file and drain would block for good.
        out.closeWrite();
        err.closeWrite();
        std::string outText;
        std::string errText;
        drain(out, err, outText, errText);
        const int status = waitForExit(pid);
        // Fails on a wait error, on a signal and on any non-zero exit status.
        if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw CommandFailed(failureText(status, errText));
        }
        // printCommandLine adds the final newline when the output lacks one.
        if (!outText.empty()) {
            printCommandLine("", outText);
        }
        return outText;
    } catch (const CommandFailed& failure) {
        printCommandLine("error:", failure.what());
        throw;
    }
}

}  // namespace mw
