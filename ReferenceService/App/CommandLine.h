#pragma once

namespace mws {

// The marlowind-service command: without a subcommand it serves; "user" and "workspace"
// subcommands seed and list the records of a data folder. Every command has --help.
//
// THREADING CONTRACT: run() once, from main(), on the main thread.
class CommandLine {
public:
    static int run(int argc, char** argv);
};

}  // namespace mws
