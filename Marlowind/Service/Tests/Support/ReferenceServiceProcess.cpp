/*
 * Runs the reference service as a child process for integration tests. The constructor writes an
 * empty fault plan, spawns the binary with its stdout on a pipe, and reads lines until it has the
 * CA file and the listening port. setFaults rewrites the plan and bumps the file's modification
 * time so the running service picks it up. signInCallbackAddress drives the sign-in form with
 * libcurl as a browser would and pulls out the redirect target. The destructor stops the child
 * with SIGTERM, falls back to SIGKILL after ten seconds, and removes the fault file.
 */
#include "Marlowind/Service/Tests/Support/ReferenceServiceProcess.h"

#include "Tests/Support/FormToken.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <vector>

// Passed to posix_spawn so the service inherits the test's environment.
extern char** environ;

#ifndef MARLOWIND_SERVICE_BINARY
#error "MARLOWIND_SERVICE_BINARY must name the reference service's executable"
#endif

namespace mw::test {
namespace {

// Reads one line from `fd` within the deadline; false at the end or when time is up.
bool readLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline) {
    line.clear();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd descriptor{fd, POLLIN, 0};
        // A poll timeout or error just loops back, and the deadline check then decides whether to
        // give up.
        if (::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char character = 0;
        // Reading one byte at a time leaves every byte after the newline in the pipe for the next
        // call instead of losing it in a buffer.
        const ssize_t count = ::read(fd, &character, 1);
        // Zero means end of file: the child closed its stdout or exited.
        if (count <= 0) {
            return false;
        }
        if (character == '\n') {
            return true;
        }
        line += character;
    }
}

// Serves as libcurl's header callback and, for the form page, as its body callback; it appends
// size*count bytes to the std::string given as user data and returns that full count so the
// transfer continues.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* headers = static_cast<std::string*>(user);
    headers->append(data, size * count);
    return size * count;
}

// Returning the full size tells libcurl the body was taken, so the transfer is not aborted.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

}  // namespace

ReferenceServiceProcess::ReferenceServiceProcess(const std::filesystem::path& dataDirectory,
                                                 const std::vector<std::string>& extraArguments)
    : dataDirectory_(dataDirectory), faultsFile_(dataDirectory.string() + "-faults.json") {
    // The plan must exist before the spawn, because its path is on the command line.
    setFaults(R"({"faults": []})");
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of the child; the child still gets the write end as stdout,
    // because the copy made by dup2 does not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // Port 0 lets the service pick a free port, which it then reports in its listening line.
    std::vector<std::string> arguments = {MARLOWIND_SERVICE_BINARY,
                                          "--data",
                                          dataDirectory_.string(),
                                          "--port",
                                          "0",
                                          "--dev",
                                          "--faults",
                                          faultsFile_.string()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    // The argv pointers point into the strings in `arguments`, which must outlive the posix_spawn
    // call.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&pid_, MARLOWIND_SERVICE_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // With the parent's write end closed, readLine sees end of file once the child closes its
    // stdout, instead of blocking until the deadline.
    stdoutFd_ = pipeFds[0];
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + std::string(MARLOWIND_SERVICE_BINARY));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string line;
    const std::string caPrefix = "ca file: ";
    const std::string listeningPrefix = "listening on https://";
    // A "ca file: " line sets caFile_ and the scan goes on; the listening line ends the wait.
    while (readLine(stdoutFd_, line, deadline)) {
        if (line.rfind(caPrefix, 0) == 0) {
            caFile_ = line.substr(caPrefix.size());
        } else if (line.rfind(listeningPrefix, 0) == 0) {
            port_ = std::stoi(line.substr(line.rfind(':') + 1));
            return;
        }
    }
    // Reached on end of file, or after 60 seconds without a listening line.
    throw std::runtime_error("the reference service did not start listening");
}

ReferenceServiceProcess::~ReferenceServiceProcess() {
    // pid_ is positive only after a successful spawn.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // With WNOHANG, waitpid returns 0 while the child still runs, so the loop checks every 10
        // ms.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::usleep(10'000);  // waiting for the child to exit, not for test timing
        }
    }
    if (stdoutFd_ >= 0) {
        ::close(stdoutFd_);
    }
    // The error_code overload keeps a missing file from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(faultsFile_, ignored);
}

void ReferenceServiceProcess::setFaults(const std::string& faultsJson) {
    {
        // The inner scope closes and flushes the stream before the timestamp is set.
        std::ofstream file(faultsFile_, std::ios::trunc);
        file << faultsJson;
    }
    // A strictly later modification time, so the service notices even a same-sized plan.
    ++faultsVersion_;
    // Times go 10, 20, 30… seconds after the epoch: the constructor's plan gets 10 s and a test's
    // first plan 20 s, each later than the last.
    const timespec times[2] = {{faultsVersion_ * 10, 0}, {faultsVersion_ * 10, 0}};
    ::utimensat(AT_FDCWD, faultsFile_.c_str(), times, 0);
}

std::string ReferenceServiceProcess::signInCallbackAddress(const std::string& state) const {
    CURL* curl = curl_easy_init();
    const std::string url = "https://" + host() + "/auth/login";
    // As a browser: the form first, for its token (a cookie and a hidden field).
    std::string page;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
    // An empty cookie file turns on libcurl's cookie engine without reading a file, so the token
    // cookie from the GET goes out with the POST.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collectHeader);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
    CURLcode result = curl_easy_perform(curl);
    // A missing token becomes an empty csrf field rather than a throw, and the POST still goes
    // ahead.
    const std::string token = testsupport::formToken(page).value_or("");
    const std::string form = std::string("action=recorder&email=") + kDemoEmail +
                             "&password=" + kDemoPassword + "&csrf=" + token +
                             (state.empty() ? "" : "&state=" + state);
    std::string headers;
    // Setting POSTFIELDS turns the same handle, still on the login URL and holding its cookies,
    // into a POST.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    // Only the headers matter, and libcurl does not follow redirects by default, so the Location
    // header stays visible.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    // If the GET failed, the POST is skipped and that error is thrown after cleanup.
    if (result == CURLE_OK) {
        result = curl_easy_perform(curl);
    }
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("sign-in failed: ") + curl_easy_strerror(result));
    }
    // Header names are case-insensitive, so the search runs on a lowercased copy and the same
    // offset is used in `headers` to keep the address's case; the leading newline anchors the
    // match to the start of a header line.
    const std::string key = "\nlocation: ";
    std::string lower = headers;
    for (auto& character : lower) {
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    const std::size_t at = lower.find(key);
    if (at == std::string::npos) {
        throw std::runtime_error("sign-in did not redirect");
    }
    const std::size_t start = at + key.size();
    // The address ends at the first CR or LF.
    return headers.substr(start, headers.find_first_of("\r\n", start) - start);
}

// Binding to port 0 makes the kernel pick a free port, read back with getsockname; closing the
// socket without listening leaves nothing there, so a connection to it is refused.
int closedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace mw::test
