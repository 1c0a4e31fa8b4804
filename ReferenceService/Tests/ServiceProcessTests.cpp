/*
 * Runs the built service binary as a separate process and checks its command line and its life as
 * a server. Short commands run to the end through service(), which gives the exit code and both
 * output streams. start() launches a server and reads its start-up lines for the CA file and the
 * address, and signIn posts the form and takes the session id from the redirect. The tests seed
 * users and workspaces with the commands, then sign in over HTTPS with a client that trusts the
 * printed CA, and finally stop the server.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "ReferenceService/Tests/Support/ChildProcess.h"
#include "ReferenceService/Tests/Support/CurlClient.h"
#include "ReferenceService/Tests/Support/TempDirectory.h"
#include "ReferenceService/Tests/Support/TestService.h"

namespace mws::test {
namespace {

using nlohmann::json;

// The binary's path comes from the build as MWS_SERVICE_BINARY.
const std::string binary = MWS_SERVICE_BINARY;

// A file that cannot be opened yields an empty string.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Puts the binary in front of the arguments and runs it to the end, feeding stdinText to its
// standard input when one is given.
ChildProcess::Result service(std::vector<std::string> arguments,
                             std::optional<std::string> stdinText = std::nullopt) {
    arguments.insert(arguments.begin(), binary);
    return ChildProcess::run(arguments, std::move(stdinText));
}

// The started binary and what it printed at start-up.
struct RunningService {
    std::unique_ptr<ChildProcess> process;
    std::string caFile;
    std::string baseUrl;
};

// Starts the server with --port 0 and learns the address from its output, waiting at most 20
// seconds for each line. If the process stops printing before listening on, baseUrl stays empty,
// and the callers check for that.
RunningService start(const std::filesystem::path& data, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {binary, "--data", data.string(), "--port", "0"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    RunningService running{std::make_unique<ChildProcess>(arguments), "", ""};
    while (std::optional<std::string> line = running.process->readLine(std::chrono::seconds(20))) {
        if (line->rfind("ca file: ", 0) == 0) {
            // 9 is the length of "ca file: ", and 13 below is the length of "listening on ".
            running.caFile = line->substr(9);
        } else if (line->rfind("listening on ", 0) == 0) {
            running.baseUrl = line->substr(13);
            break;
        }
    }
    return running;
}

// Returns everything after session_id= in the redirect, so the id must come last; without such a
// redirect, as for a wrong password, it returns an empty string.
std::string signIn(CurlClient& curl, const std::string& baseUrl, const std::string& email,
                   const std::string& password) {
    HttpAnswer answer = postSignInForm(
        curl, baseUrl, "email=" + email + "&password=" + password + "&action=recorder");
    std::string location = answer.header("location").value_or("");
    size_t at = location.find("session_id=");
    return at == std::string::npos ? "" : location.substr(at + 11);
}

TEST(ServiceProcessTests, EveryCommandHasHelp) {
    // Each command and subcommand must accept --help, exit with 0 and print a Usage text.
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{},
                                               {"user"},
                                               {"user", "add"},
                                               {"user", "list"},
                                               {"workspace"},
                                               {"workspace", "add"},
                                               {"workspace", "list"},
                                               {"workspace", "grant"}}) {
        std::vector<std::string> arguments = command;
        arguments.push_back("--help");
        ChildProcess::Result result = service(arguments);
        EXPECT_EQ(result.exitCode, 0) << testing::PrintToString(command);
        EXPECT_NE(result.standardOutput.find("Usage"), std::string::npos)
            << testing::PrintToString(command) << result.standardOutput;
    }
    ChildProcess::Result serveHelp = service({"--help"});
    // The top-level help names each server option.
    for (const char* option : {"--data", "--port", "--dev", "--faults", "--callback"}) {
        EXPECT_NE(serveHelp.standardOutput.find(option), std::string::npos) << option;
    }
}

TEST(ServiceProcessTests, BadInvocationsSayWhatIsWrong) {
    ChildProcess::Result noData = service({});
    EXPECT_NE(noData.exitCode, 0);
    EXPECT_NE(noData.standardError.find("--data is required"), std::string::npos);
    // 70000 is above 65535, the highest TCP port.
    ChildProcess::Result badPort = service({"--data", "/tmp/unused", "--port", "70000"});
    EXPECT_NE(badPort.exitCode, 0);
    ChildProcess::Result unknownUser = service({"workspace", "add", "--data", "/tmp/mws-nowhere",
                                                "--owner", "nobody@example.com", "--name", "X"});
    EXPECT_EQ(unknownUser.exitCode, 1);
    EXPECT_NE(unknownUser.standardError.find("no user with the e-mail nobody@example.com"),
              std::string::npos);
    // Removes the data folder named above, whether or not the command created it.
    std::filesystem::remove_all("/tmp/mws-nowhere");
}

TEST(ServiceProcessTests, SeededUsersSignInAndSeeTheirWorkspaces) {
    TempDirectory folder;
    const std::string data = (folder.path() / "data").string();
    // The password comes through standard input, and the output names the new user's own workspace
    // after his first name.
    ChildProcess::Result added =
        service({"user", "add", "--data", data, "--email", "ann@example.com", "--password-stdin",
                 "--first-name", "Ann"},
                "ann-password\n");
    ASSERT_EQ(added.exitCode, 0) << added.standardError;
    EXPECT_NE(added.standardOutput.find("workspace "), std::string::npos);
    EXPECT_NE(added.standardOutput.find("Ann's workspace"), std::string::npos);
    ChildProcess::Result again =
        service({"user", "add", "--data", data, "--email", "ANN@example.com", "--password", "x"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.standardError.find("exists already"), std::string::npos);
    // An empty --workspace leaves Ben without a workspace of his own, which is why his list below
    // holds only Shared.
    ASSERT_EQ(service({"user", "add", "--data", data, "--email", "ben@example.com", "--password",
                       "ben-password", "--workspace", ""})
                  .exitCode,
              0);
    ChildProcess::Result shared = service(
        {"workspace", "add", "--data", data, "--owner", "ann@example.com", "--name", "Shared"});
    ASSERT_EQ(shared.exitCode, 0);
    // The uid is the 32 characters that follow the first 10 of the output.
    std::string sharedUid = shared.standardOutput.substr(10, 32);
    ASSERT_EQ(service({"workspace", "grant", "--data", data, "--email", "ben@example.com",
                       "--workspace", sharedUid})
                  .exitCode,
              0);
    ChildProcess::Result users = service({"user", "list", "--data", data});
    EXPECT_NE(users.standardOutput.find("ann@example.com"), std::string::npos);
    EXPECT_NE(users.standardOutput.find("ben@example.com"), std::string::npos);
    ChildProcess::Result bens =
        service({"workspace", "list", "--data", data, "--email", "ben@example.com"});
    // Each line holds a uid, a name and a role, separated by tabs.
    EXPECT_EQ(bens.standardOutput, sharedUid + "\tShared\tmember\n");

    RunningService running = start(data);
    ASSERT_FALSE(running.baseUrl.empty()) << running.process->standardError();
    CurlClient curl(running.caFile);
    std::string session = signIn(curl, running.baseUrl, "ben%40example.com", "ben-password");
    ASSERT_FALSE(session.empty());
    HttpAnswer list =
        curl.get(running.baseUrl + "/api/workspace/recorder", {CurlClient::cookieHeader(session)});
    // The recorder's workspace list is a JSON array of name and uid, and Ben sees only the
    // workspace granted to him.
    EXPECT_EQ(json::parse(list.body), (json{{{"name", "Shared"}, {"uid", sharedUid}}}));
    EXPECT_TRUE(signIn(curl, running.baseUrl, "ann%40example.com", "wrong").empty());
}

TEST(ServiceProcessTests, TheBinaryServesTheDemoUserAndStopsOnSigterm) {
    TempDirectory folder;
    const std::filesystem::path data = folder.path() / "data";
    std::string firstCa;
    // Two runs share one data folder, and the second must come up with the same CA.
    for (int run = 0; run < 2; ++run) {
        RunningService running = start(data, {"--dev"});
        ASSERT_EQ(running.baseUrl.rfind("https://127.0.0.1:", 0), 0u)
            << running.process->standardError();
        // In dev mode the CA is written to the tls directory under the data folder.
        EXPECT_EQ(running.caFile, (data / "tls" / "ca.pem").string());
        EXPECT_NE(running.process->standardOutput().find(
                      "demo user: demo@marlowind.local password: marlowind-demo"),
                  std::string::npos);
        {
            CurlClient curl(running.caFile);
            std::string session =
                signIn(curl, running.baseUrl, "demo%40marlowind.local", "marlowind-demo");
            ASSERT_FALSE(session.empty());
            HttpAnswer me = curl.get(running.baseUrl + "/api/auth/session/me",
                                     {CurlClient::cookieHeader(session)});
            ASSERT_EQ(me.status, 200);
            EXPECT_EQ(json::parse(me.body)["email"], "demo@marlowind.local");
            // The demo user has a picture, on this service and served without a session.
            const std::string picture = json::parse(me.body).value("image", "");
            EXPECT_EQ(picture, running.baseUrl + "/pictures/demo-user.png");
            // The picture is fetched without a cookie.
            HttpAnswer image = curl.get(picture);
            EXPECT_EQ(image.status, 200);
            EXPECT_EQ(image.header("content-type"), "image/png");
            // The body must start with the eight-byte PNG signature.
            EXPECT_EQ(image.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
            HttpAnswer workspaces = curl.get(running.baseUrl + "/api/workspace/recorder",
                                             {CurlClient::cookieHeader(session)});
            EXPECT_EQ(json::parse(workspaces.body).at(0).at("name"), "Demo workspace");
        }  // the client hangs up before the service is stopped
        // terminate returns the wait status, and it must show a normal exit with code 0.
        int status = running.process->terminate();
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The second start reuses the CA the clients already trust.
        std::string ca = contentsOf(data / "tls" / "ca.pem");
        if (run == 0) {
            firstCa = ca;
        } else {
            EXPECT_EQ(ca, firstCa);
        }
    }
}

}  // namespace
}  // namespace mws::test
