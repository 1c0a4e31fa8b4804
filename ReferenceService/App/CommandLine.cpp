/*
 * Parses the marlowind-service command line with CLI11 and then either runs one subcommand or
 * serves. Every option binds to variables local to CommandLine::run, and each subcommand's
 * callback does its work during parsing and sets result to 0, which is how run tells that a
 * subcommand ran. Without a subcommand, run requires --data, makes the given paths absolute and
 * hands the filled config to serve. serve blocks SIGINT and SIGTERM and waits for them on a
 * separate thread, which stops the service from outside. Parse errors go through CLI11's exit
 * handling; other exceptions are printed with the program name and give exit code 1.
 */
#include "ReferenceService/App/CommandLine.h"

#include <pthread.h>
#include <signal.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "Foundation/Bundle/Bundle.h"
#include "Foundation/Logging/StderrLogSink.h"
#include "ReferenceService/Core/Http/ReferenceService.h"
#include "ReferenceService/Core/Release/ReleaseSigning.h"
#include "ReferenceService/Core/Security/PasswordHasher.h"
#include "ReferenceService/Core/Storage/DemoAccount.h"
#include "ReferenceService/Core/Storage/ServiceStore.h"

namespace mws {
namespace {

// Creates the data folder and any missing parents (an existing folder is no error) and names the
// SQLite file inside it, so every command that opens the store also works on a fresh folder.
std::filesystem::path databaseOf(const std::string& dataDirectory) {
    std::filesystem::create_directories(dataDirectory);
    return std::filesystem::path(dataDirectory) / "marlowind-service.sqlite3";
}

std::string hostForUrl(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

// Serves until SIGINT or SIGTERM. The signals are blocked in every thread and taken by one
// waiting thread, which stops the server from outside its workers.
int serve(const ServiceConfig& config) {
    // The mask is set before the service and the waiter thread exist, so every thread started
    // later inherits it and the two signals stay pending until sigwait takes them rather than
    // ending the process.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ReferenceService service(config, std::make_shared<fnd::StderrLogSink>());
    // bind returns the port actually bound, which is what gets printed when --port 0 asked for any
    // free port.
    int port = service.bind();
    std::cout << "ca file: " << std::filesystem::absolute(service.tlsFiles().caCertificate).string()
              << "\n";
    if (config.devMode) {
        std::cout << "demo user: " << DemoAccount::email << " password: " << DemoAccount::password
                  << "\n";
    }
    std::cout << "listening on https://" << hostForUrl(config.bindAddress) << ":" << port
              << std::endl;

    // Tells the two ways run can return apart: stopped by the waiter after a signal, or ending by
    // itself while the waiter still sits in sigwait.
    std::atomic<bool> signalled{false};
    // Captures service and signals by reference; both outlive the thread because join comes before
    // serve returns.
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        signalled = true;
        service.stop();
    });
    // Blocks until the service stops.
    service.run();
    // The waiter is still blocked in sigwait, so SIGTERM is sent to that thread alone to wake it;
    // it then calls stop on a service whose run has returned, and join can finish.
    if (!signalled) {
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    return 0;
}

// --data, --faults and --updates stay plain strings here; run turns them into absolute paths only
// on the serve path.
void addServeOptions(CLI::App& app, ServiceConfig& config, std::string& dataDirectory,
                     std::string& faults, std::string& updates,
                     std::vector<std::string>& extraHosts) {
    app.add_option("--data", dataDirectory,
                   "data folder: database, TLS material and uploaded files (created when missing)");
    // CLI::Range rejects a port outside 0..65535 during parsing, which ends up in app.exit with a
    // usage message.
    app.add_option("--port", config.port, "port to listen on; 0 picks a free one")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    app.add_option("--host", config.bindAddress, "address to listen on (loopback by default)")
        ->capture_default_str();
    app.add_option("--host-name", extraHosts,
                   "another host name the certificate and the answers' addresses may use");
    app.add_flag("--dev", config.devMode, "development mode: seed the demo user and workspace");
    app.add_option("--faults", faults, "JSON fault plan for tests (re-read when it changes)");
    app.add_option("--updates", updates,
                   "folder of update feeds (appcast.xml, appcast-beta.xml) and release archives, "
                   "served under /linux-update/")
        ->check(CLI::ExistingDirectory);
    app.add_option("--callback", config.callbackUrl,
                   "address the sign-in form returns to, with session_id appended")
        ->capture_default_str();
    // Fewer than 2 or more than 256 worker threads are refused while parsing.
    app.add_option("--threads", config.workerThreads, "worker threads")
        ->capture_default_str()
        ->check(CLI::Range(2, 256));
}

// The callbacks run during parsing, after this function has returned, so their arguments live in a
// shared_ptr held by the callback, while dataDirectory and result are references into run.
void addUserCommands(CLI::App& app, std::string& dataDirectory, int& result) {
    CLI::App* user = app.add_subcommand("user", "seed and list users");
    // Exactly one of add and list must follow "user"; "user" alone is a parse error.
    user->require_subcommand(1);

    struct AddUser {
        std::string email, password, firstName = "Marlowind", lastName = "User";
        std::optional<std::string> workspace;
        bool passwordFromStdin = false;
    };
    auto add = std::make_shared<AddUser>();
    CLI::App* addCommand = user->add_subcommand("add", "create a user and his first workspace");
    addCommand->add_option("--data", dataDirectory, "data folder")->required();
    addCommand->add_option("--email", add->email, "e-mail address, the sign-in name")->required();
    auto* passwordOption = addCommand->add_option("--password", add->password, "password");
    auto* stdinOption = addCommand->add_flag("--password-stdin", add->passwordFromStdin,
                                             "read the password from the first line of stdin");
    // Giving both --password and --password-stdin is a parse error.
    passwordOption->excludes(stdinOption);
    addCommand->add_option("--first-name", add->firstName, "first name")->capture_default_str();
    addCommand->add_option("--last-name", add->lastName, "last name")->capture_default_str();
    // An optional tells "not given" (use the default name) apart from an empty string (create no
    // workspace).
    addCommand->add_option("--workspace", add->workspace,
                           "name of the first workspace; \"\" for none (default: "
                           "\"<first name>'s workspace\")");
    addCommand->callback([add, &dataDirectory, &result] {
        // Only the first line is read; an empty line or end of input leaves the password empty,
        // which the next check refuses.
        if (add->passwordFromStdin) {
            std::getline(std::cin, add->password);
        }
        if (add->password.empty()) {
            // ValidationError is a CLI11 parse error, so when thrown from this callback during
            // parsing run reports it through app.exit.
            throw CLI::ValidationError("--password", "a password is required");
        }
        ServiceStore store(databaseOf(dataDirectory));
        UserRecord created = store.createUser({add->email, PasswordHasher::hash(add->password),
                                               add->firstName, add->lastName, std::nullopt});
        // With the default first name and no --workspace this gives "Marlowind's workspace".
        std::string workspaceName = add->workspace.value_or(add->firstName + "'s workspace");
        std::cout << "user " << created.uid << " " << created.email << "\n";
        if (!workspaceName.empty()) {
            WorkspaceRecord workspace = store.createWorkspace(created.id, workspaceName);
            std::cout << "workspace " << workspace.uid << " " << workspace.name << "\n";
        }
        // Setting result is the only sign run gets that a subcommand ran instead of serving.
        result = 0;
    });

    CLI::App* listCommand = user->add_subcommand("list", "list the users");
    listCommand->add_option("--data", dataDirectory, "data folder")->required();
    listCommand->callback([&dataDirectory, &result] {
        ServiceStore store(databaseOf(dataDirectory));
        for (const UserRecord& each : store.listUsers()) {
            std::cout << each.uid << "\t" << each.email << "\t" << each.firstName << " "
                      << each.lastName << "\n";
        }
        result = 0;
    });
}

// Throws StoreError with the e-mail when no user has it, so the calling subcommand stops before
// writing anything for that user.
UserRecord requireUser(ServiceStore& store, const std::string& email) {
    std::optional<UserRecord> user = store.findUserByEmail(email);
    if (!user) {
        throw StoreError("no user with the e-mail " + email);
    }
    return *user;
}

void addWorkspaceCommands(CLI::App& app, std::string& dataDirectory, int& result) {
    CLI::App* workspace = app.add_subcommand("workspace", "seed, list and share workspaces");
    workspace->require_subcommand(1);

    // One struct serves add, list and grant; exactly one of them runs per invocation, so their
    // fields never clash, and role defaults to "member".
    struct Arguments {
        std::string owner, name, email, uid, role = "member";
    };
    auto arguments = std::make_shared<Arguments>();

    CLI::App* addCommand = workspace->add_subcommand("add", "create a workspace for a user");
    addCommand->add_option("--data", dataDirectory, "data folder")->required();
    addCommand->add_option("--owner", arguments->owner, "e-mail of the owner")->required();
    addCommand->add_option("--name", arguments->name, "name of the workspace")->required();
    addCommand->callback([arguments, &dataDirectory, &result] {
        ServiceStore store(databaseOf(dataDirectory));
        WorkspaceRecord created =
            store.createWorkspace(requireUser(store, arguments->owner).id, arguments->name);
        std::cout << "workspace " << created.uid << " " << created.name << "\n";
        result = 0;
    });

    CLI::App* listCommand = workspace->add_subcommand("list", "list workspaces");
    listCommand->add_option("--data", dataDirectory, "data folder")->required();
    listCommand->add_option("--email", arguments->email, "only this user's, his current first");
    listCommand->callback([arguments, &dataDirectory, &result] {
        ServiceStore store(databaseOf(dataDirectory));
        // Without --email every workspace is listed; with it only that user's, after the user is
        // confirmed to exist.
        std::vector<WorkspaceRecord> workspaces =
            arguments->email.empty() ? store.listWorkspaces()
                                     : store.workspacesOf(requireUser(store, arguments->email));
        for (const WorkspaceRecord& each : workspaces) {
            // A tab precedes the role only when there is one, so workspaces listed without a role
            // print two columns.
            std::cout << each.uid << "\t" << each.name << (each.role.empty() ? "" : "\t")
                      << each.role << "\n";
        }
        result = 0;
    });

    CLI::App* grantCommand = workspace->add_subcommand("grant", "let a user into a workspace");
    grantCommand->add_option("--data", dataDirectory, "data folder")->required();
    grantCommand->add_option("--email", arguments->email, "e-mail of the user")->required();
    grantCommand->add_option("--workspace", arguments->uid, "uid of the workspace")->required();
    grantCommand->add_option("--role", arguments->role, "role in the workspace")
        ->capture_default_str();
    grantCommand->callback([arguments, &dataDirectory, &result] {
        ServiceStore store(databaseOf(dataDirectory));
        // The workspace is looked up first, so an unknown uid fails before the user lookup and
        // before any grant is stored.
        std::optional<WorkspaceRecord> found = store.findWorkspace(arguments->uid);
        if (!found) {
            throw StoreError("no workspace with the uid " + arguments->uid);
        }
        store.grantWorkspace(requireUser(store, arguments->email).id, found->id, arguments->role);
        std::cout << arguments->email << " is " << arguments->role << " of " << found->name << "\n";
        result = 0;
    });
}

// The release commands take no --data and never open the store.
void addReleaseCommands(CLI::App& app, int& result) {
    CLI::App* release = app.add_subcommand("release", "sign releases for the update feeds");
    release->require_subcommand(1);

    struct Arguments {
        std::string key, archive;
    };
    auto arguments = std::make_shared<Arguments>();

    CLI::App* keygen = release->add_subcommand(
        "keygen",
        "make a signing key pair: the secret key goes to --key (0600), the public key "
        "(to build into the application) is printed");
    keygen->add_option("--key", arguments->key, "file for the secret key (must not exist)")
        ->required();
    keygen->callback([arguments, &result] {
        std::cout << "public key: " << ReleaseSigning::generateKey(arguments->key) << "\n";
        result = 0;
    });

    CLI::App* sign = release->add_subcommand(
        "sign", "print the signature attributes of a release archive for its feed item");
    sign->add_option("--key", arguments->key, "the secret key made by \"release keygen\"")
        ->required()
        ->check(CLI::ExistingFile);
    // ARCHIVE is positional: the file follows "release sign" directly and must exist.
    sign->add_option("ARCHIVE", arguments->archive, "the release archive")
        ->required()
        ->check(CLI::ExistingFile);
    sign->callback([arguments, &result] {
        std::cout << ReleaseSigning::signatureLine(arguments->key, arguments->archive) << "\n";
        result = 0;
    });
}

}  // namespace

// Builds the whole parser, parses, then serves only when no subcommand set result.
int CommandLine::run(int argc, char** argv) {
    CLI::App app{"marlowind-service: the Marlowind reference web service over HTTPS"};
    app.set_version_flag("--version", std::string(fnd::Bundle::main().version));
    // Zero or one top-level subcommand is allowed; zero means serve.
    app.require_subcommand(0, 1);

    ServiceConfig config;
    std::string dataDirectory;
    std::string faults;
    std::string updates;
    std::vector<std::string> extraHosts;
    // Stays -1 unless a subcommand callback ran, since every callback sets 0.
    int result = -1;
    addServeOptions(app, config, dataDirectory, faults, updates, extraHosts);
    addUserCommands(app, dataDirectory, result);
    addWorkspaceCommands(app, dataDirectory, result);
    addReleaseCommands(app, result);

    try {
        // Subcommand callbacks run inside parse, so errors from the store or signing surface here;
        // --help and --version also end parsing through a ParseError that app.exit prints and
        // turns into an exit code.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    } catch (const std::exception& error) {
        std::cerr << "marlowind-service: " << error.what() << "\n";
        return 1;
    }
    if (result >= 0) {
        return result;  // a subcommand ran
    }
    // The top-level --data is not marked required, so serving checks it here and returns 2 with a
    // hint.
    if (dataDirectory.empty()) {
        std::cerr << "marlowind-service: --data is required\nRun with --help for more "
                     "information.\n";
        return 2;
    }
    // Relative paths are resolved against the working directory at startup.
    config.dataDirectory = std::filesystem::absolute(dataDirectory);
    for (const std::string& host : extraHosts) {
        config.hostNames.push_back(host);
    }
    if (!faults.empty()) {
        config.faultPlanPath = std::filesystem::absolute(faults);
    }
    if (!updates.empty()) {
        config.updatesDirectory = std::filesystem::absolute(updates);
    }
    // Failures while starting or running the service are printed and give exit code 1.
    try {
        return serve(config);
    } catch (const std::exception& error) {
        std::cerr << "marlowind-service: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace mws
