// The service commands on the command line: arguments and their checks, and a command run on
// its own main loop with the file keychain.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Marlowind/Service/CommandLine/ServiceCommands.h"
#include "Marlowind/Service/CommandLine/ServiceExitCode.h"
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

TEST(ServiceCommandLine, UploadNeedsAFolderAndAManifestAndKnowsTheTypes) {
    EXPECT_THROW(ParsedApp().parse({"upload", "folder"}), CLI::RequiredError);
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

}  // namespace
}  // namespace mw
