/*
 * Registers the service subcommands with CLI11 and runs the one that was parsed. Every command
 * runs through runOnMainLoop. It builds a fresh secret store, main loop, curl session, keychain
 * and ServiceCommandContext, posts the command onto the loop, and runs the loop until the
 * command's Done callback records an exit code and quits. runUpload turns the parsed arguments
 * into UploadCommand::Options. runServiceCommands checks subcommands in a fixed order and runs
 * only the first one parsed.
 */
#include "Marlowind/Service/CommandLine/ServiceCommands.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Logging/Log.h"
#include "Marlowind/Service/CommandLine/LoginCommand.h"
#include "Marlowind/Service/CommandLine/ServiceExitCode.h"
#include "Marlowind/Service/CommandLine/SessionCommands.h"
#include "Marlowind/Service/CommandLine/UploadCommand.h"
#include "Marlowind/Service/CommandLine/WorkspacesCommand.h"
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Keychain/SecretStoreFactory.h"
#include "Marlowind/Service/ServerEnvironment.h"

namespace mw {
namespace {

// The keys are the same four names the --recording-type check allows. at() in runUpload depends on
// that match and throws std::out_of_range for any other name.
const std::map<std::string, UploadFileInfoMetadataDto::RecordingType>& recordingTypes() {
    using RecordingType = UploadFileInfoMetadataDto::RecordingType;
    static const std::map<std::string, RecordingType> types = {{"display", RecordingType::display},
                                                               {"window", RecordingType::window},
                                                               {"area", RecordingType::area},
                                                               {"device", RecordingType::device}};
    return types;
}

// The first line of `input` without its line end.
std::string firstLineOf(std::istream& input) {
    std::string line;
    std::getline(input, line);
    // Drops the '\r' of a CRLF line end, so "abc\r\n" gives "abc". Empty input gives an empty
    // string.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// Starts `command` on a fresh main loop and runs the loop until the command is done.
int runOnMainLoop(
    const std::function<void(const ServiceCommandContext&, ServiceCommandContext::Done)>& command) {
    std::shared_ptr<SecretStore> secretStore = SecretStoreFactory::makeDefault(std::cerr);
    if (!secretStore) {
        // Without a secret store the command fails before any loop or session exists.
        return ServiceExitCode::failed;
    }
    fnd::RealMainLoop mainLoop;
    // Stays failed if the loop ends without Done ever being called.
    int exitCode = ServiceExitCode::failed;
    {
        // The braces end the lifetime of the session, keychain and context before mainLoop, which
        // they hold by reference, is destroyed.
        auto session = std::make_shared<CurlHttpSession>(
            mainLoop, CurlHttpSession::Configuration{ServerEnvironment::caFile()});
        auto keychain = std::make_shared<KeychainManager>(secretStore, std::cout);
        const ServiceCommandContext context(
            mainLoop, session, keychain, std::make_shared<PendingSignIn>(secretStore),
            std::make_shared<fnd::Log>(fnd::Log::Category::network), std::cout, std::cerr,
            &ServiceCommandContext::openWithXdgOpen);
        // The command starts from inside the running loop. The Done lambda captures exitCode and
        // mainLoop by reference, and both live until this function returns.
        mainLoop.async([&] {
            command(context, [&](int code) {
                exitCode = code;
                // Ends the first run(); exitCode keeps the code reported last.
                mainLoop.quit();
            });
        });
        mainLoop.run();
        // Let the clean-up the command posted on its way out run (it lets go of the services
        // and so of the session) before the session and the loop go away.
        mainLoop.async([&mainLoop] { mainLoop.quit(); });
        mainLoop.run();
    }
    return exitCode;
}

}  // namespace

void addServiceCommands(CLI::App& app, ServiceCommandArguments& arguments) {
    auto* login =
        app.add_subcommand("login", "Sign in in the browser and wait until the session is stored");
    login
        ->add_option("--timeout", arguments.loginTimeoutSeconds,
                     "Seconds to wait for the sign-in to finish")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    auto* openUrl = app.add_subcommand(
        "open-url", "Finish a sign-in: handle the callback address the browser opens");
    openUrl
        ->add_option("URL", arguments.url,
                     "The callback address with its session_id, or - to read it from standard "
                     "input (an argument is visible to every local user in the process list)")
        ->required();
    app.add_subcommand("whoami", "Print the signed-in user");
    app.add_subcommand("logout", "Sign out of the service");
    app.add_subcommand("workspaces", "List your workspaces (UID and name)");
    auto* upload = app.add_subcommand(
        "upload", "Upload a recording folder; exits with 0 only when every file arrived");
    upload->add_option("DIR", arguments.folder, "The recording's folder")->required();
    upload->add_option("--manifest", arguments.manifest,
                       "The recording's manifest: a JSON array of file entries (default: "
                       "manifest.json in DIR, which marlowind record writes)");
    upload->add_option("--workspace", arguments.workspace,
                       "The workspace's UID (default: your first workspace)");
    upload->add_option("--title", arguments.title, "The recording's title");
    upload->add_option("--type", arguments.type, "What the recording is for")
        ->capture_default_str()
        ->check(CLI::IsMember(UploadCommand::captureTypes()));
    upload
        ->add_option("--recording-type", arguments.recordingType,
                     "What was recorded: display, window, area or device")
        ->capture_default_str()
        ->check(CLI::IsMember({"display", "window", "area", "device"}));
}

std::optional<int> runServiceCommands(const CLI::App& app,
                                      const ServiceCommandArguments& arguments) {
    const auto given = [&app](const char* name) { return app.get_subcommand(name)->parsed(); };
    if (given("login")) {
        return runOnMainLoop([&](const auto& context, auto done) {
            LoginCommand::start(context, arguments.loginTimeoutSeconds, std::move(done));
        });
    }
    if (given("open-url")) {
        // With "-" only the first line of standard input is used, and it is read before any
        // service object is built. The lambda captures url by reference, which holds because
        // runOnMainLoop blocks until the command ends.
        const std::string url = arguments.url == "-" ? firstLineOf(std::cin) : arguments.url;
        return runOnMainLoop([&](const auto& context, auto done) {
            OpenUrlCommand::start(context, url, std::move(done));
        });
    }
    if (given("whoami")) {
        // The start functions already have the command's signature, so they are passed directly.
        return runOnMainLoop(&WhoamiCommand::start);
    }
    if (given("logout")) {
        return runOnMainLoop(&LogoutCommand::start);
    }
    if (given("workspaces")) {
        return runOnMainLoop(&WorkspacesCommand::start);
    }
    if (given("upload")) {
        return runUpload(arguments);
    }
    return std::nullopt;
}

int runUpload(const ServiceCommandArguments& arguments) {
    UploadCommand::Options options;
    options.folder = arguments.folder;
    options.manifest = arguments.manifest;
    // An empty --workspace leaves workspaceUid at the value Options starts with.
    if (!arguments.workspace.empty()) {
        options.workspaceUid = arguments.workspace;
    }
    options.title = arguments.title;
    options.type = arguments.type;
    // at() throws for a name missing from recordingTypes(). The CLI check and the "display"
    // default both give listed names.
    options.recordingType = recordingTypes().at(arguments.recordingType);
    // The ProgressBar mode depends on whether standard error is a terminal. A terminal gets a
    // redrawn line; a pipe or file gets a line per tenth.
    options.interactiveProgress = ::isatty(STDERR_FILENO) == 1;
    return runOnMainLoop([&](const auto& context, auto done) {
        UploadCommand::start(context, options, std::move(done));
    });
}

}  // namespace mw
