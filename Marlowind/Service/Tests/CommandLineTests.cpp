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
#include "Marlowind/Service/CommandLine/SessionCommands.h"
#include "Marlowind/Service/CommandLine/WorkspacesCommand.h"
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Tests/Support/FakeHttpSession.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"

namespace mw {
namespace {

// A bare CLI11 application with the service subcommands added, allowing zero or one subcommand,
// whose parsed values land in `arguments`.
struct ParsedApp {
    CLI::App app{"test", "marlowind"};
    ServiceCommandArguments arguments;
    ParsedApp() {
        app.require_subcommand(0, 1);
        addServiceCommands(app, arguments);
    }
    void parse(std::vector<std::string> words) {
        // The reversal lets each test list the words in the order they would be typed.
        std::reverse(words.begin(), words.end());  // CLI11 takes them last to first
        app.parse(words);
    }
};

TEST(ServiceCommandLine, UploadNeedsAFolderAndKnowsTheTypes) {
    // "upload" without its folder argument is refused while parsing, before anything runs.
    EXPECT_THROW(ParsedApp().parse({"upload"}), CLI::RequiredError);
    // Without --manifest the folder's own manifest.json describes it.
    ParsedApp folderOnly;
    folderOnly.parse({"upload", "folder"});
    EXPECT_EQ(folderOnly.arguments.manifest, "");
    // "--type" accepts only known values, so "bogus" is refused. "--recording-type" refuses
    // "screen" but accepts "area", as the full parse below shows.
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
    // "open-url" also requires its address argument.
    EXPECT_THROW(ParsedApp().parse({"open-url"}), CLI::RequiredError);
}

TEST(ServiceCommandLine, NoServiceCommandRunsNothing) {
    ParsedApp parsed;
    parsed.parse({});
    // nullopt tells the caller that no service command was chosen, so nothing ran.
    EXPECT_EQ(runServiceCommands(parsed.app, parsed.arguments), std::nullopt);
}

TEST(ServiceCommandLine, WhoamiWithoutASessionSaysSoWithItsExitCode) {
    // A per-process folder under the temp directory gives the file keychain a fresh, empty place
    // that parallel runs do not share.
    const auto home =
        std::filesystem::temp_directory_path() / ("mw-commandline-" + std::to_string(::getpid()));
    test::ScopedEnvironment environment;
    environment.set("MW_KEYCHAIN", "file");
    environment.set("XDG_DATA_HOME", home.string());
    environment.set("MW_API_HOST", "localhost:1");
    ParsedApp parsed;
    parsed.parse({"whoami"});
    testing::internal::CaptureStderr();
    // With an empty file keychain, "whoami" prints one hint on standard error and returns the
    // not-signed-in exit code.
    EXPECT_EQ(runServiceCommands(parsed.app, parsed.arguments), ServiceExitCode::notSignedIn);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "marlowind: not signed in (run: marlowind login)\n");
    std::filesystem::remove_all(home);
}

// Every request is answered with a full user. The keychain and the pending sign-in share one
// in-memory store, so another PendingSignIn over `store` sees the state that `begin()` kept, as
// the callback process would.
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
    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<KeychainManager> keychain = std::make_shared<KeychainManager>(store, out);
    std::shared_ptr<PendingSignIn> pendingSignIn = std::make_shared<PendingSignIn>(store);
    std::vector<std::string> opened;
    // The opener records each address instead of starting a browser and reports success.
    ServiceCommandContext context{
        loop,
        session,
        keychain,
        pendingSignIn,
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
    // Waits up to 30 virtual seconds for a session.
    LoginCommand::start(context, 30, [this](int code) { exitCode = code; });
    ASSERT_EQ(opened.size(), 1u);
    const std::string prefix = "https://app.marlowind.com/auth/login?action=recorder&state=";
    // rfind with position 0 only matches at the start, so this checks the prefix; the rest of the
    // address is the random state.
    ASSERT_EQ(opened[0].rfind(prefix, 0), 0u) << opened[0];
    // Standard error tells the user how to hand the callback over by hand.
    EXPECT_NE(err.str().find("  marlowind open-url -\n"), std::string::npos) << err.str();
    loop.advance(5);
    EXPECT_FALSE(exitCode);
    EXPECT_TRUE(session->sent().empty()) << "nothing is asked before a session is stored";
    // A session stored by anything but the callback of this sign-in does not end the wait.
    keychain->setSessionId(std::string("older"));
    loop.advance(2);
    EXPECT_FALSE(exitCode);
    // What "open-url" does in its own process with the address the browser opens.
    std::ostringstream callbackOut;
    // A fresh PendingSignIn over the same store stands in for the "open-url" process. The state is
    // cut from the opened address after the prefix, so the callback carries the pending state and
    // is accepted.
    const auto sessionId = PendingSignIn(store).accept(
        {"marlowind://auth/callback?session_id=sid&state=" + opened[0].substr(prefix.size())},
        callbackOut);
    ASSERT_EQ(sessionId, "sid") << callbackOut.str();
    keychain->setSessionId(sessionId);
    // After the callback's session is stored, one more virtual second lets login notice it, ask
    // for the user once, print it and exit with success, 8 seconds after starting and well inside
    // the 30.
    loop.advance(1);
    ASSERT_EQ(exitCode, ServiceExitCode::success);
    EXPECT_EQ(out.str(), "Demo User <demo@marlowind.local>\n");
    EXPECT_EQ(session->sent().size(), 1u);
}

TEST_F(LoginCommandTest, GivesUpAfterItsTimeOut) {
    // With a 3-second timeout, login is still waiting at 2.5 seconds and has given up by 3.5.
    LoginCommand::start(context, 3, [this](int code) { exitCode = code; });
    loop.advance(2.5);
    EXPECT_FALSE(exitCode);
    loop.advance(1);
    EXPECT_EQ(exitCode, ServiceExitCode::notSignedIn);
    EXPECT_NE(err.str().find("marlowind: the sign-in did not finish in time"), std::string::npos);
    EXPECT_FALSE(pendingSignIn->isPending()) << "a sign-in given up is no longer pending";
}

// The same commands on the scripted transport.
class FakeServiceCommandTest : public LoginCommandTest {};

// Names come from the service: a hostile one must not drive the user's terminal.
TEST_F(FakeServiceCommandTest, WorkspaceAndUserNamesLoseTerminalControlCharacters) {
    // Answers by path: the workspace list for "/api/workspace/recorder" and the user for every
    // other request, each with control characters in its text.
    session->setResponder([](const HttpRequest& request) {
        if (request.url.path() == "/api/workspace/recorder") {
            return test::FakeHttpSession::status(
                200,
                "[{\"uid\":\"w\\u001b]8;;x\",\"name\":\"Team\\u001b[2J\\r\\u0007 "
                "\\u009b31m\u00e9t\u00e9\\u007f\"}]");
        }
        return test::FakeHttpSession::status(
            200, R"({"email":"e\u001b[1Am@x","currentWorkspaceRole":"owner",)"
                 R"("currentWorkspaceUid":"w","isOnboardingCompleted":true,"uid":"u",)"
                 R"("isEmailVerified":true,"firstName":"Ev\u009bil","lastName":"\tUser"})");
    });
    keychain->setSessionId(std::string("sid"));
    WorkspacesCommand::start(context, [this](int code) { exitCode = code; });
    loop.runUntilIdle();
    ASSERT_EQ(exitCode, ServiceExitCode::success) << err.str();
    // Expected output: the uid, a tab as separator, then the name. ESC, CR, BEL, the C1 byte and
    // DEL are gone; printable text, the space and "é" stay.
    EXPECT_EQ(out.str(), "w]8;;x\tTeam[2J 31m\u00e9t\u00e9\n");
    out.str("");
    exitCode.reset();
    WhoamiCommand::start(context, [this](int code) { exitCode = code; });
    loop.runUntilIdle();
    ASSERT_EQ(exitCode, ServiceExitCode::success) << err.str();
    // The C1 byte in the first name, the tab before the last name and the ESC in the email are
    // dropped, while the printable characters around them stay.
    EXPECT_EQ(out.str(), "Evil User <e[1Am@x>\n");
}

}  // namespace
}  // namespace mw
