// The keychain on a real Secret Service: the test runs itself again inside a private D-Bus
// session with its own GNOME Keyring daemon (temporary home, login keyring unlocked with a
// throw-away password), which it ends by its pid.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Keychain/SecretStoreFactory.h"
#include "Marlowind/Service/Keychain/libsecret/LibsecretSecretStore.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"

extern char** environ;

namespace mw {
namespace {

constexpr const char* kInsideMarker = "MW_TEST_INSIDE_SECRET_SERVICE";

// The body, run inside the private session.
void checkKeychainOnTheSecretService() {
    std::ostringstream diagnostics;
    auto secretStore = SecretStoreFactory::makeDefault(diagnostics);
    ASSERT_TRUE(secretStore);
    EXPECT_EQ(diagnostics.str(), "") << "the Secret Service was not chosen";
    ASSERT_TRUE(dynamic_cast<LibsecretSecretStore*>(secretStore.get()));

    test::ScopedEnvironment environment;
    environment.set("MW_SERVER", std::nullopt);
    std::ostringstream out;
    KeychainManager keychain(std::move(secretStore), out);
    keychain.setSessionId(std::string("production-sid"));
    AppUserDto user;
    user.email = "demo@marlowind.local";
    user.uid = "u1";
    keychain.setCurrentUser(user);
    EXPECT_EQ(keychain.sessionId(), "production-sid");
    EXPECT_EQ(keychain.currentUser(), user);

    environment.set("MW_SERVER", "stage");
    EXPECT_EQ(keychain.sessionId(), std::nullopt);
    keychain.setSessionId(std::string("stage-sid"));
    EXPECT_EQ(keychain.sessionId(), "stage-sid");
    keychain.setSessionId(std::nullopt);
    EXPECT_EQ(keychain.sessionId(), std::nullopt);

    environment.set("MW_SERVER", std::nullopt);
    EXPECT_EQ(keychain.sessionId(), "production-sid");
    keychain.setSessionId(std::nullopt);
    keychain.setCurrentUser(std::nullopt);
    EXPECT_EQ(keychain.sessionId(), std::nullopt);
    EXPECT_EQ(keychain.currentUser(), std::nullopt);
}

TEST(SecretService, KeepsTheItemsInTheLoginKeyring) {
    if (std::getenv(kInsideMarker) != nullptr) {
        checkKeychainOnTheSecretService();
        return;
    }
    const auto home = std::filesystem::temp_directory_path() /
                      ("mw-secret-service-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    // Inside the session: start the keyring daemon (unlocking a fresh login keyring), wait
    // until it owns its bus name, run this test again, then end the daemon by its pid.
    const std::string script =
        "printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets "
        ">/dev/null 2>&1 & daemon=$!; "
        "gdbus wait --session --timeout 20 org.freedesktop.secrets || { kill $daemon; exit 3; }; "
        "\"$0\" --gtest_filter=SecretService.KeepsTheItemsInTheLoginKeyring; result=$?; "
        "kill $daemon; wait $daemon; exit $result";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> environment = {std::string(kInsideMarker) + "=1",
                                            "HOME=" + home.string(),
                                            "XDG_DATA_HOME=" + (home / "data").string(),
                                            "XDG_CONFIG_HOME=" + (home / "config").string(),
                                            "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
                                            "PATH=" + std::string(std::getenv("PATH"))};
    // The inner run is this test binary again: it keeps the sanitizers' settings (their
    // suppressions among them).
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    std::vector<std::string> arguments = {"dbus-run-session", "--", "sh", "-c", script, self};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "dbus-run-session", nullptr, nullptr, argv.data(), envp.data()),
              0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::filesystem::remove_all(home);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the keychain checks failed inside the session";
}

}  // namespace
}  // namespace mw
