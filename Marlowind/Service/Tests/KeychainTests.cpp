// The keychain: service names per server family, the two items, the cookie, the file store.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Marlowind/Service/Keychain/FileSecretStore.h"
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"

namespace mw {
namespace {

using test::ScopedEnvironment;

AppUserDto sampleUser() {
    AppUserDto user;
    user.email = "demo@marlowind.local";
    user.uid = "u1";
    user.firstName = "Demo";
    return user;
}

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
    ASSERT_EQ(items.size(), 2u);
    const auto session = items.at({"com.marlowind.recorder-session", "session_id"});
    EXPECT_EQ(session.secret, "sid-1");
    EXPECT_EQ(session.label, "Marlowind Recorder access token");
    const auto user = items.at({"com.marlowind.recorder-session", "current_user"});
    EXPECT_EQ(user.label, "Marlowind Recorder access token");
    EXPECT_EQ(nlohmann::json::parse(user.secret).get<AppUserDto>(), sampleUser());
    EXPECT_EQ(keychain.currentUser(), sampleUser());

    keychain.setSessionId(std::nullopt);
    keychain.setCurrentUser(std::nullopt);
    EXPECT_TRUE(store->items().empty());
}

TEST_F(KeychainManagerTest, StageItemsAreSeparateFromProductionItems) {
    keychain.setSessionId("production");
    environment.set("MW_SERVER", "stage");
    EXPECT_EQ(keychain.sessionId(), std::nullopt);
    keychain.setSessionId("stage");
    EXPECT_EQ(store->items().at({"com.marlowind.recorder-stage-session", "session_id"}).secret,
              "stage");
    keychain.setSessionId(std::nullopt);
    environment.set("MW_SERVER", std::nullopt);
    EXPECT_EQ(keychain.sessionId(), "production");
}

TEST_F(KeychainManagerTest, TheCookieIsScopedToTheExactHostAndPathAndSecure) {
    const auto url = Url::parse("https://localhost:9443/api/auth/session/me");
    EXPECT_FALSE(keychain.sessionCookie(*url));
    keychain.setSessionId("sid-2");
    const auto cookie = keychain.sessionCookie(*url);
    ASSERT_TRUE(cookie);
    EXPECT_EQ(*cookie, (HttpCookie{"mw.sid", "sid-2", "localhost", "/api/auth/session/me", true}));
}

TEST_F(KeychainManagerTest, AUserThatCannotBeEncodedIsNotStored) {
    keychain.setCurrentUser(sampleUser());
    AppUserDto broken = sampleUser();
    broken.firstName = "bad \xC3";
    keychain.setCurrentUser(broken);
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(out.str().rfind("Encodable Error: AppUserDto: ", 0), 0u) << out.str();
}

TEST_F(KeychainManagerTest, StoreErrorsAreSwallowed) {
    store->setFailing(true);
    keychain.setSessionId("sid");
    EXPECT_EQ(keychain.sessionId(), std::nullopt);
}

class FileSecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ASSERT_TRUE(first.remove("svc", "session_id"));
    EXPECT_EQ(second.lookup("svc", "session_id"), std::nullopt);
    EXPECT_EQ(second.lookup("svc", "current_user"), "{}");
}

TEST_F(FileSecretStoreTest, AnUnreadableFileCountsAsEmpty) {
    const auto path = directory / "keychain.json";
    std::filesystem::create_directories(directory);
    std::ofstream(path) << "{not json";
    FileSecretStore store(path);
    EXPECT_EQ(store.lookup("svc", "session_id"), std::nullopt);
    EXPECT_TRUE(store.store("svc", "session_id", "label", "sid"));
    EXPECT_EQ(store.lookup("svc", "session_id"), "sid");
}

TEST(FileSecretStorePath, FollowsTheXdgDataFolder) {
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/tmp/xdg-data");
    EXPECT_EQ(FileSecretStore::defaultPath(), "/tmp/xdg-data/marlowind/keychain.json");
    environment.set("XDG_DATA_HOME", std::nullopt);
    environment.set("HOME", "/home/someone");
    EXPECT_EQ(FileSecretStore::defaultPath(), "/home/someone/.local/share/marlowind/keychain.json");
}

}  // namespace
}  // namespace mw
