// The keychain: service names per server family, the two items, the cookie, the file store.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "Marlowind/Service/Keychain/FileSecretStore.h"
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"

namespace mw {
namespace {

using test::ScopedEnvironment;

// Sets only four fields and leaves the rest default, enough to compare what the keychain writes
// with what it reads back.
AppUserDto sampleUser() {
    AppUserDto user;
    user.email = "demo@marlowind.local";
    user.uid = "u1";
    user.firstName = "Demo";
    return user;
}

// MW_SERVER is cleared so the production service name "com.marlowind.recorder-session" is used
// unless a test sets it.
class KeychainManagerTest : public ::testing::Test {
protected:
    void SetUp() override { environment.set("MW_SERVER", std::nullopt); }

    ScopedEnvironment environment;
    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    std::ostringstream out;
    KeychainManager keychain{store, out};
};

TEST_F(KeychainManagerTest, KeepsBothItemsUnderTheSessionServiceWithTheirLabel) {
    keychain.setSessionId("sid-1");
    keychain.setCurrentUser(sampleUser());
    const auto& items = store->items();
    // Three items: the session, the host it was stored for, and the user as JSON. The session and
    // the user share the label shown below.
    ASSERT_EQ(items.size(), 3u);
    const auto session = items.at({"com.marlowind.recorder-session", "session_id"});
    EXPECT_EQ(items.at({"com.marlowind.recorder-session", "session_host"}).secret,
              "api.marlowind.com");
    EXPECT_EQ(session.secret, "sid-1");
    EXPECT_EQ(session.label, "Marlowind Recorder access token");
    const auto user = items.at({"com.marlowind.recorder-session", "current_user"});
    EXPECT_EQ(user.label, "Marlowind Recorder access token");
    EXPECT_EQ(nlohmann::json::parse(user.secret).get<AppUserDto>(), sampleUser());
    EXPECT_EQ(keychain.currentUser(), sampleUser());

    // Setting nullopt removes an item. Clearing the session also removes its host item, since the
    // store ends up empty.
    keychain.setSessionId(std::nullopt);
    keychain.setCurrentUser(std::nullopt);
    EXPECT_TRUE(store->items().empty());
}

TEST_F(KeychainManagerTest, StageItemsAreSeparateFromProductionItems) {
    keychain.setSessionId("production");
    // "stage" switches to its own service name, so the production session is invisible until
    // MW_SERVER is cleared again.
    environment.set("MW_SERVER", "stage");
    EXPECT_EQ(keychain.sessionId(), std::nullopt);
    keychain.setSessionId("stage");
    EXPECT_EQ(store->items().at({"com.marlowind.recorder-stage-session", "session_id"}).secret,
              "stage");
    // Clearing the stage session leaves the production one untouched.
    keychain.setSessionId(std::nullopt);
    environment.set("MW_SERVER", std::nullopt);
    EXPECT_EQ(keychain.sessionId(), "production");
}

TEST_F(KeychainManagerTest, TheCookieIsScopedToTheExactHostAndPathAndSecure) {
    environment.set("MW_API_HOST", "localhost:9443");
    const auto url = Url::parse("https://localhost:9443/api/auth/session/me");
    // No cookie exists before a session is stored.
    EXPECT_FALSE(keychain.sessionCookie(*url));
    keychain.setSessionId("sid-2");
    const auto cookie = keychain.sessionCookie(*url);
    ASSERT_TRUE(cookie);
    // The domain drops the port ("localhost", not "localhost:9443"), the path is the request's
    // exact path, and secure is true.
    EXPECT_EQ(*cookie, (HttpCookie{"mw.sid", "sid-2", "localhost", "/api/auth/session/me", true}));
}

// MW_API_HOST pointed elsewhere after signing in (by a script, a shell profile, another
// program) must not carry the stored production session to that host.
TEST_F(KeychainManagerTest, TheSessionIsGivenOnlyForTheHostItWasStoredFor) {
    environment.set("MW_API_HOST", std::nullopt);
    keychain.setSessionId("production-sid");
    // Only an exact host-and-port match gets the cookie. Another host, the same host on another
    // port, and a name that merely starts with the stored host get nothing.
    const struct {
        const char* url;
        bool cookie;
    } cases[] = {
        {"https://api.marlowind.com/api/auth/session/me", true},
        {"https://evil.example/api/auth/session/me", false},
        {"https://api.marlowind.com:8443/api/auth/session/me", false},
        {"https://api.marlowind.com.evil.example/api/auth/session/me", false},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(keychain.sessionCookie(*Url::parse(item.url)).has_value(), item.cookie)
            << item.url;
    }
    // A session stored before hosts were recorded goes nowhere.
    store->remove("com.marlowind.recorder-session", "session_host");
    EXPECT_FALSE(keychain.sessionCookie(*Url::parse(cases[0].url)));
}

TEST_F(KeychainManagerTest, AUserThatCannotBeEncodedIsNotStored) {
    keychain.setCurrentUser(sampleUser());
    AppUserDto broken = sampleUser();
    // "\xC3" begins a two-byte UTF-8 sequence that never ends, so the user cannot be encoded as
    // JSON. The store ends empty, so the user stored just before is gone too, and an error line
    // starting "Encodable Error: AppUserDto: " goes to `out`.
    broken.firstName = "bad \xC3";
    keychain.setCurrentUser(broken);
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(out.str().rfind("Encodable Error: AppUserDto: ", 0), 0u) << out.str();
}

TEST_F(KeychainManagerTest, StoreErrorsAreSwallowed) {
    // A failing store is not reported to the caller; the session simply reads back as absent.
    store->setFailing(true);
    keychain.setSessionId("sid");
    EXPECT_EQ(keychain.sessionId(), std::nullopt);
}

class FileSecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name so concurrent runs and tests
        // never share files; it is removed before and after each test.
        directory = std::filesystem::temp_directory_path() /
                    ("mw-keychain-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::filesystem::path directory;
};

TEST_F(FileSecretStoreTest, KeepsItemsInAPrivateFileThatOtherWritersShare) {
    const auto path = directory / "marlowind" / "keychain.json";
    FileSecretStore first(path);
    FileSecretStore second(path);  // another process's view of the same file
    EXPECT_EQ(first.lookup("svc", "session_id"), std::nullopt);
    ASSERT_TRUE(first.store("svc", "session_id", "label", "sid"));
    EXPECT_EQ(second.lookup("svc", "session_id"), "sid");
    ASSERT_TRUE(second.store("svc", "current_user", "label", "{}"));
    EXPECT_EQ(first.lookup("svc", "session_id"), "sid");
    EXPECT_EQ(first.lookup("other", "session_id"), std::nullopt);

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The store creates the file with mode 0600 and its folder with 0700.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Removing one item leaves the other item in the shared file.
    ASSERT_TRUE(first.remove("svc", "session_id"));
    EXPECT_EQ(second.lookup("svc", "session_id"), std::nullopt);
    EXPECT_EQ(second.lookup("svc", "current_user"), "{}");
}

TEST_F(FileSecretStoreTest, AnUnreadableFileCountsAsEmpty) {
    const auto path = directory / "keychain.json";
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    // The file is private but holds broken JSON. Reading treats it as empty, and the next store
    // overwrites it.
    std::ofstream(path) << "{not json";
    ::chmod(path.c_str(), 0600);
    FileSecretStore store(path);
    EXPECT_EQ(store.lookup("svc", "session_id"), std::nullopt);
    EXPECT_TRUE(store.store("svc", "session_id", "label", "sid"));
    EXPECT_EQ(store.lookup("svc", "session_id"), "sid");
}

// What another local user (or a program running as this one by mistake) may have put in the
// store's place; none of it is read, and no secret is written through it.
TEST_F(FileSecretStoreTest, AFolderOrFileThatIsNotPrivateIsNeitherReadNorWritten) {
    const auto elsewhere = directory / "elsewhere";
    const auto plantedItems = R"({"svc":{"session_id":{"label":"l","secret":"planted"}}})";
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder)> plant;
    };
    const Case cases[] = {
        {"the folder is a link to another folder",
         [&](const std::filesystem::path& folder) {
             // The link target is itself private and holds planted items, so only the link makes
             // this case differ from a valid store.
             std::filesystem::create_directories(elsewhere);
             ::chmod(elsewhere.c_str(), 0700);
             std::ofstream(elsewhere / "keychain.json") << plantedItems;
             ::chmod((elsewhere / "keychain.json").c_str(), 0600);
             std::filesystem::create_directory_symlink(elsewhere, folder);
         }},
        {"the folder is open to others",
         [&](const std::filesystem::path& folder) {
             ::mkdir(folder.c_str(), 0755);
             ::chmod(folder.c_str(), 0755);
             std::ofstream(folder / "keychain.json") << plantedItems;
             ::chmod((folder / "keychain.json").c_str(), 0600);
         }},
        {"the file is readable by others",
         [&](const std::filesystem::path& folder) {
             ::mkdir(folder.c_str(), 0700);
             std::ofstream(folder / "keychain.json") << plantedItems;
             ::chmod((folder / "keychain.json").c_str(), 0644);
         }},
        {"the file is a link",
         [&](const std::filesystem::path& folder) {
             ::mkdir(folder.c_str(), 0700);
             std::filesystem::create_directories(elsewhere);
             std::ofstream(elsewhere / "keychain.json") << plantedItems;
             ::chmod((elsewhere / "keychain.json").c_str(), 0600);
             // The folder is private, but the file inside it is a link to a private file
             // elsewhere.
             std::filesystem::create_symlink(elsewhere / "keychain.json", folder / "keychain.json");
         }},
    };
    for (const Case& item : cases) {
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        const auto folder = directory / "marlowind";
        item.plant(folder);
        FileSecretStore store(folder / "keychain.json");
        EXPECT_EQ(store.lookup("svc", "session_id"), std::nullopt) << item.name;
        EXPECT_FALSE(store.store("svc", "session_id", "label", "my-secret")) << item.name;
        // Scans every regular file left under the directory for the secret that store was asked to
        // write.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
            if (entry.is_regular_file()) {
                std::ifstream file(entry.path());
                std::stringstream text;
                text << file.rdbuf();
                EXPECT_EQ(text.str().find("my-secret"), std::string::npos)
                    << item.name << ": " << entry.path();
            }
        }
    }
}

TEST_F(FileSecretStoreTest, AFolderOfAnotherOwnerIsRefused) {
    // Changing a folder's owner needs root, so the test is skipped for other users.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder away needs root";
    }
    const auto folder = directory / "marlowind";
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    // Gives the private folder to another user id; the store must refuse it even though its mode
    // is 0700.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    FileSecretStore store(folder / "keychain.json");
    EXPECT_FALSE(store.store("svc", "session_id", "label", "sid"));
    EXPECT_EQ(store.lookup("svc", "session_id"), std::nullopt);
}

// A link at the temporary name points to an unrelated file. Storing must replace the link rather
// than write through it, so the victim keeps its text and the store ends up a regular file.
TEST_F(FileSecretStoreTest, ALeftOverTemporaryLinkIsReplacedNotFollowed) {
    const auto folder = directory / "marlowind";
    const auto victim = directory / "victim";
    std::filesystem::create_directories(directory);
    std::ofstream(victim) << "untouched";
    ::mkdir(folder.c_str(), 0700);
    std::filesystem::create_symlink(victim, folder / "keychain.json.tmp");
    FileSecretStore store(folder / "keychain.json");
    ASSERT_TRUE(store.store("svc", "session_id", "label", "sid"));
    EXPECT_EQ(store.lookup("svc", "session_id"), "sid");
    std::ifstream file(victim);
    std::string text;
    std::getline(file, text);
    EXPECT_EQ(text, "untouched");
    struct stat status {};
    ASSERT_EQ(::lstat((folder / "keychain.json").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // 07777 also covers the setuid, setgid and sticky bits, so the mode must be exactly 0600.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(FileSecretStorePath, NeverFallsBackToASharedFolder) {
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", std::nullopt);
    environment.set("HOME", std::nullopt);
    // Both variables are unset, so the path cannot come from the environment.
    const std::filesystem::path path = FileSecretStore::defaultPath();
    // The user database names the home folder when the environment does not.
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.is_absolute()) << path;
    // The path must not start with the temp directory or "/tmp/", and it still ends in
    // share/<folder>/keychain.json.
    EXPECT_NE(path.string().rfind(std::filesystem::temp_directory_path().string(), 0), 0u) << path;
    EXPECT_NE(path.string().rfind("/tmp/", 0), 0u) << path;
    EXPECT_EQ(path.filename(), "keychain.json");
    EXPECT_EQ(path.parent_path().parent_path().filename(), "share") << path;
}

TEST(FileSecretStorePath, FollowsTheXdgDataFolder) {
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/tmp/xdg-data");
    // XDG_DATA_HOME gives "<it>/marlowind/keychain.json". Without it, HOME gives
    // "<HOME>/.local/share/marlowind/keychain.json".
    EXPECT_EQ(FileSecretStore::defaultPath(), "/tmp/xdg-data/marlowind/keychain.json");
    environment.set("XDG_DATA_HOME", std::nullopt);
    environment.set("HOME", "/home/someone");
    EXPECT_EQ(FileSecretStore::defaultPath(), "/home/someone/.local/share/marlowind/keychain.json");
}

}  // namespace
}  // namespace mw
