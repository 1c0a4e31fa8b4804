/*
 * Starts the new version detached and decides, on a watching thread, whether it took over as the
 * running instance, reporting the outcome on the main loop. launch abandons and joins any earlier
 * watch, calls releaseInstance, spawns the executable with spawnDetached, then hands the pid to a
 * thread running watchStart. That thread posts its result to the main loop, where finish calls
 * reclaimInstance on failure and then the caller's `done`. Watch is shared by the launcher, the
 * thread and the posted task; its `abandoned` flag stops the polling and suppresses a result that
 * arrives after a newer launch or the destructor.
 */
#include "Marlowind/Update/Framework/ProcessApplicationLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

extern char** environ;

namespace mw {

struct ProcessApplicationLauncher::Watch {
    std::atomic<bool> abandoned{false};
    std::thread thread;
};

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Starts `executable` in a session of its own; -1 when it cannot be started.
pid_t spawnDetached(const std::filesystem::path& executable,
                    const std::vector<std::string>& arguments) {
    // argv points into `words`, which must stay alive until posix_spawn returns; argv[0] is the
    // executable path and the list ends with a null pointer.
    std::vector<std::string> words = {executable.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // SETSID puts the child in a new session so it outlives this process; SETSIGMASK with an empty
    // set keeps it from inheriting signals blocked here.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    pid_t pid = -1;
    const int error =
        posix_spawn(&pid, executable.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

std::optional<std::string> watchStart(
    pid_t pid, const ProcessApplicationLauncher::Configuration& configuration,
    const std::atomic<bool>& abandoned) {
    const auto started = std::chrono::steady_clock::now();
    bool answered = false;
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? "the new version ended at its start with status " +
                                           std::to_string(WEXITSTATUS(status))
                                     : "the new version was killed at its start by signal " +
                                           std::to_string(WTERMSIG(status));
        }
        const auto elapsed = std::chrono::steady_clock::now() - started;
        if (!answered && configuration.instanceAnswers) {
            answered = configuration.instanceAnswers();
        }
        // Success needs both an answer and startGrace elapsed: with the defaults, an answer at 1 s
        // still waits for the first poll at or after 5 s, and an exit before then still counts as
        // a failure.
        if (answered && elapsed >= configuration.startGrace) {
            return std::nullopt;
        }
        // The child is killed and reaped so no zombie remains; with the defaults this happens near
        // 10 s when no answer ever came.
        if (elapsed >= configuration.answerDeadline || abandoned.load()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return "the new version did not answer as the running instance";
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace

ProcessApplicationLauncher::ProcessApplicationLauncher(fnd::MainLoop& mainLoop,
                                                       Configuration configuration)
    : mainLoop_(mainLoop), configuration_(std::move(configuration)) {}

ProcessApplicationLauncher::~ProcessApplicationLauncher() {
    if (watch_ && watch_->thread.joinable()) {
        watch_->abandoned = true;
        watch_->thread.join();
    }
}

void ProcessApplicationLauncher::launch(
    const std::filesystem::path& executable,
    std::function<void(const std::optional<std::string>&)> done) {
    if (watch_ && watch_->thread.joinable()) {
        watch_->abandoned = true;
        watch_->thread.join();
    }
    if (configuration_.releaseInstance) {
        configuration_.releaseInstance();
    }
    const pid_t pid = spawnDetached(executable, configuration_.arguments);
    auto finish = [this, done = std::move(done)](const std::optional<std::string>& failure) {
        if (failure && configuration_.reclaimInstance) {
            configuration_.reclaimInstance();
        }
        done(failure);
    };
    if (pid < 0) {
        // Even a spawn failure is reported through the main loop, so `done` never runs inside
        // launch.
        mainLoop_.async([finish] { finish(std::string("the new version cannot be started")); });
        return;
    }
    watch_ = std::make_shared<Watch>();
    watch_->thread = std::thread([watch = watch_, pid, configuration = configuration_,
                                  loop = &mainLoop_, finish] {
        const std::optional<std::string> failure = watchStart(pid, configuration, watch->abandoned);
        loop->async([watch, finish, failure] {
            // Once the destructor or a newer launch has set the flag, finish is skipped, since it
            // captures `this`.
            if (!watch->abandoned.load()) {
                finish(failure);
            }
        });
    });
}

bool ProcessApplicationLauncher::socketAnswers(const std::string& path) {
    sockaddr_un address{};
    // sun_path must hold the path plus its terminating NUL, which memcpy copies as well.
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

}  // namespace mw
