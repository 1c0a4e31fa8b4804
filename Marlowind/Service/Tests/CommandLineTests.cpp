// The service commands on the command line: arguments and their checks, and a command run on
// its own main loop with the file keychain.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "Marlowind/Service/CommandLine/LoginCommand.h"
#include "Marlowind/Service/CommandLine/ServiceCommands.h"
#include "Marlowind/Service/CommandLine/ServiceExitCode.h"
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Tests/Support/FakeHttpSession.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"

namespace mw {
namespace {

struct ParsedApp {
    CLI::App app{"test", "marlowind"};
    ServiceCommandArguments arguments;
    ParsedApp() {
        app.require_subcommand(0, 1);
        addServiceCommands(app, arguments);
    }
    void parse(std::vector<std::string> words) {
        std::reverse(words.begin(), words.end());  // CLI11 takes them last to first
        app.parse(words);
    }
};

TEST(ServiceCommandLine, UploadNeedsAFolderAndKnowsTheTypes) {
    EXPECT_THROW(ParsedApp().parse({"upload"}), CLI::RequiredError);
    // Without --manifest the folder's own manifest.json describes it.
    ParsedApp folderOnly;
    folderOnly.parse({"upload", "folder"});
    EXPECT_EQ(folderOnly.arguments.manifest, "");
    EXPECT_THROW(ParsedApp().parse({"upload", "folder", "--manifest", "m", "--type", "bogus"}),
                 CLI::ValidationError);
    EXPECT_THROW(
        ParsedApp().parse({"upload", "folder", "--manifest", "m", "--recording-type", "screen"}),
        CLI::ValidationError);
    ParsedApp parsed;
    parsed.parse({"upload", "folder", "--manifest", "m.json", "--workspace", "ws", "--title", "T",
                  "--type", "knowledgeBase", "--recording-type", "area"});
    EXPECT_EQ(parsed.arguments.folder, "folder");
    EXPECT_EQ(parsed.arguments.manifest, "m.json");
    EXPECT_EQ(parsed.arguments.workspace, "ws");
    EXPECT_EQ(parsed.arguments.type, "knowledgeBase");
    EXPECT_EQ(parsed.arguments.recordingType, "area");
    EXPECT_THROW(ParsedApp().parse({"open-url"}), CLI::RequiredError);
}

TEST(ServiceCommandLine, NoServiceCommandRunsNothing) {
    ParsedApp parsed;
    parsed.parse({});
    EXPECT_EQ(runServiceCommands(parsed.app, parsed.arguments), std::nullopt);
}

TEST(ServiceCommandLine, WhoamiWithoutASessionSaysSoWithItsExitCode) {
    const auto home =
        std::filesystem::temp_directory_path() / ("mw-commandline-" + std::to_string(::getpid()));
    test::ScopedEnvironment environment;
    environment.set("MW_KEYCHAIN", "file");
    environment.set("XDG_DATA_HOME", home.string());
    environment.set("MW_API_HOST", "localhost:1");
    ParsedApp parsed;
    parsed.parse({"whoami"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(runServiceCommands(parsed.app, parsed.arguments), ServiceExitCode::notSignedIn);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "marlowind: not signed in (run: marlowind login)\n");
    std::filesystem::remove_all(home);
}

class LoginCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("MW_SERVER", std::nullopt);
        environment.set("MW_API_HOST", "localhost:9443");
        session->setResponder([](const HttpRequest&) {
            return test::FakeHttpSession::status(
                200, R"({"email":"demo@marlowind.local","currentWorkspaceRole":"owner",)"
                     R"("currentWorkspaceUid":"w","isOnboardingCompleted":true,"uid":"u",)"
                     R"("isEmailVerified":true,"firstName":"Demo","lastName":"User"})");
        });
    }

    test::ScopedEnvironment environment;
    fnd::VirtualMainLoop loop;
    std::shared_ptr<test::FakeHttpSession> session = std::make_shared<test::FakeHttpSession>(loop);
    std::ostringstream out;
    std::ostringstream err;
    std::shared_ptr<KeychainManager> keychain =
        std::make_shared<KeychainManager>(std::make_shared<InMemorySecretStore>(), out);
    std::vector<std::string> opened;
    ServiceCommandContext context{
        loop,
        session,
        keychain,
        std::make_shared<fnd::Log>(fnd::Log::Category::network,
                                   std::make_shared<fnd::MemoryLogSink>()),
        out,
        err,
        [this](const std::string& url) {
            opened.push_back(url);
            return true;
        }};
    std::optional<int> exitCode;
};

TEST_F(LoginCommandTest, OpensTheSignInPageAndWaitsForTheCallbackToStoreASession) {
    LoginCommand::start(context, 30, [this](int code) { exitCode = code; });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/auth/login?action=recorder"), std::string::npos);
    loop.advance(5);
    EXPECT_FALSE(exitCode);
    EXPECT_TRUE(session->sent().empty()) << "nothing is asked before a session is stored";
    keychain->setSessionId(std::string("sid"));  // what "open-url" does in its own process
    loop.advance(1);
    ASSERT_EQ(exitCode, ServiceExitCode::success);
    EXPECT_EQ(out.str(), "Demo User <demo@marlowind.local>\n");
    EXPECT_EQ(session->sent().size(), 1u);
}

TEST_F(LoginCommandTest, GivesUpAfterItsTimeOut) {
    LoginCommand::start(context, 3, [this](int code) { exitCode = code; });
    loop.advance(2.5);
    EXPECT_FALSE(exitCode);
    loop.advance(1);
    EXPECT_EQ(exitCode, ServiceExitCode::notSignedIn);
    EXPECT_NE(err.str().find("marlowind: the sign-in did not finish in time"), std::string::npos);
}

}  // namespace
}  // namespace mw
