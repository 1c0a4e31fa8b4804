#pragma once

#include <string>
#include <vector>

namespace mw {

// Runs one program with its arguments and hands back what it printed. The program is never
// run through a shell: each argument reaches it as it is, so nothing in them can be taken for
// shell syntax.
//
// THREADING CONTRACT: any thread; run() blocks the caller until the program has ended.
class CommandRunnerProtocol {
public:
    virtual ~CommandRunnerProtocol() = default;

    // `program` is looked up in PATH unless it holds a '/'. Returns the standard output;
    // throws CommandFailed when the program cannot be started or does not end with status 0.
    virtual std::string run(const std::string& program,
                            const std::vector<std::string>& arguments) = 0;
};

}  // namespace mw
