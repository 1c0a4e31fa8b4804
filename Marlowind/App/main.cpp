// Process entry: the command line of the application.

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "Foundation/Bundle/Bundle.h"
#include "Marlowind/App/CommandLine/ListCommand.h"
#include "Marlowind/App/CommandLine/RecordCommand.h"
#include "Marlowind/App/CommandLine/SettingsCommand.h"
#include "Marlowind/App/Settings/AppSettings.h"
#include "Marlowind/App/Settings/UserDefaultsSuite.h"
#include "Marlowind/App/Tray/TrayApplication.h"
#include "Marlowind/Service/CommandLine/ServiceCommands.h"
#include "RadidudaRozCaptureLib/Media/FFmpegLogForwarding.h"

namespace {

// Usage errors exit with 2, as the settings command's own errors do; --help and --version
// exit with 0.
int exitFor(CLI::App& app, const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : mw::SettingsCommand::kUsageError;
}

struct SettingsArguments {
    std::string key;
    std::string value;
};

void addSettingsCommand(CLI::App& app, SettingsArguments& arguments) {
    auto* settings =
        app.add_subcommand("settings", "List, read or change the settings (" +
                                           mw::UserDefaultsSuite::directory().string() + ")");
    settings->require_subcommand(1);
    settings->add_subcommand("list", "Print every setting as key=value");
    auto* get = settings->add_subcommand("get", "Print one setting's value as JSON");
    get->add_option("KEY", arguments.key, "The setting's key")->required();
    auto* set = settings->add_subcommand("set", "Change one setting");
    set->add_option("KEY", arguments.key, "The setting's key")->required();
    set->add_option("VALUE", arguments.value,
                    "The new value as JSON: true, 5, '{\"sizes\":[[640,480]]}', "
                    "'[[[0,0],[800,600]]]'")
        ->required();
}

int runSettings(const CLI::App& settingsCommand, const SettingsArguments& arguments) {
    mw::AppSettings settings(mw::UserDefaultsSuite::shared(),
                             mw::AppSettings::StartMode::inspection);
    mw::SettingsCommand command(settings, std::cout, std::cerr);
    if (settingsCommand.got_subcommand("list")) {
        return command.list();
    }
    if (settingsCommand.got_subcommand("get")) {
        return command.get(arguments.key);
    }
    return command.set(arguments.key, arguments.value);
}

// "record --upload": the finished folder goes up as "upload" would send it, with the manifest
// the recording left in it; the folder stays on disk whatever the outcome.
int uploadRecording(const mw::RecordCommand::Result& recording, const std::string& title) {
    mw::ServiceCommandArguments arguments;
    arguments.folder = recording.folder;
    arguments.title = title;
    arguments.recordingType = recording.recordingType;
    const int exitCode = mw::runUpload(arguments);
    if (exitCode != 0) {
        std::cerr << "marlowind record: the upload failed; the recording stays in "
                  << recording.folder << '\n';
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // FFmpeg's log is the process's: set here once, for every command and the tray
    // application. Its messages join the capture library's lines (standard error for "record");
    // the encoders' statistics at the end of every file only with MW_LOG_DEBUG.
    const rrc::FFmpegLogForwarding ffmpegLog(std::getenv("MW_LOG_DEBUG") != nullptr
                                                 ? rrc::FFmpegLogForwarding::Threshold::information
                                                 : rrc::FFmpegLogForwarding::Threshold::warnings);
    // The desktop entry's "marlowind %u": a sign-in callback address on its own goes to the
    // running tray application, or starts one that handles it.
    if (argc == 2 && std::string_view(argv[1]).rfind("marlowind:", 0) == 0) {
        return mw::TrayApplication::handOverUrl(argc, argv, argv[1])
                   ? 0
                   : mw::TrayApplication::run(1, argv, argv[1]);
    }
    const auto& bundle = fnd::Bundle::main();
    CLI::App app{std::string(bundle.displayName) +
                     " screen recorder: without a command, the tray application",
                 "marlowind"};
    app.set_version_flag("--version", std::string("marlowind ") + std::string(bundle.version));
    app.require_subcommand(0, 1);
    SettingsArguments settingsArguments;
    addSettingsCommand(app, settingsArguments);
    mw::ServiceCommandArguments serviceArguments;
    mw::addServiceCommands(app, serviceArguments);
    mw::RecordCommand::Arguments recordArguments;
    const CLI::App* record = mw::RecordCommand::addTo(app, recordArguments);
    const CLI::App* list = mw::ListCommand::addTo(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return exitFor(app, error);
    }
    if (record->parsed()) {
        mw::RecordCommand command(recordArguments, std::cout, std::cerr);
        const int exitCode = command.run();
        if (exitCode != mw::RecordCommand::kSuccess || !recordArguments.upload) {
            return exitCode;
        }
        return uploadRecording(*command.result(), recordArguments.title);
    }
    if (list->parsed()) {
        return mw::ListCommand(std::cout, std::cerr).run(*list);
    }
    if (const CLI::App* settings = app.get_subcommand("settings"); settings->parsed()) {
        return runSettings(*settings, settingsArguments);
    }
    // The browser's sign-in callback goes to the running tray application when there is one;
    // otherwise the command stores the session itself.
    if (app.got_subcommand("open-url")) {
        // "-": the address comes on standard input, read once here, so that the running
        // instance gets the address itself.
        if (serviceArguments.url == "-") {
            std::getline(std::cin, serviceArguments.url);
        }
        if (mw::TrayApplication::handOverUrl(argc, argv, serviceArguments.url)) {
            return 0;
        }
    }
    if (const auto exitCode = mw::runServiceCommands(app, serviceArguments)) {
        return *exitCode;
    }
    return mw::TrayApplication::run(argc, argv, {});
}
