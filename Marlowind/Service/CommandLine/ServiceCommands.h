#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace mw {

// What the service commands read from the command line.
struct ServiceCommandArguments {
    std::string url;
    std::string folder;
    std::string manifest;
    std::string workspace;
    std::string title;
    std::string type = "productHowTo";
    std::string recordingType = "display";
    double loginTimeoutSeconds = 300;
};

// Adds "login", "open-url", "whoami", "logout", "workspaces" and "upload" to the application's
// command line.
//
// THREADING CONTRACT: main thread only.
void addServiceCommands(CLI::App& app, ServiceCommandArguments& arguments);

// Runs the service command that was given, on a main loop of its own, and returns its exit
// code; nullopt when none of them was given.
//
// THREADING CONTRACT: main thread only; blocks until the command has finished.
std::optional<int> runServiceCommands(const CLI::App& app,
                                      const ServiceCommandArguments& arguments);

// Runs "upload" with `arguments` (folder, manifest, workspace, title, types) and returns its
// exit code: what "upload" and "record --upload" do.
//
// THREADING CONTRACT: main thread only; blocks until the upload has finished.
int runUpload(const ServiceCommandArguments& arguments);

}  // namespace mw
