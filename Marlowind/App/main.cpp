// Process entry: the command line of the application.

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "Foundation/Bundle/Bundle.h"

int main(int argc, char** argv) {
    const auto& bundle = fnd::Bundle::main();
    CLI::App app{std::string(bundle.displayName) + " screen recorder", "marlowind"};
    app.set_version_flag("--version", std::string("marlowind ") + std::string(bundle.version));
    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }
    if (app.get_subcommands().empty()) {
        std::cout << app.help();
    }
    return 0;
}
