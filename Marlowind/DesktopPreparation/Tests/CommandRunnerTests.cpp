/*
 * Runs real programs found in PATH (printf, false, cat, sh, seq) with standard output captured,
 * checking output, exceptions and the printed "command:", output and "error:" lines; the scripted
 * runner is checked against its answers and call log.
 */
#include "Marlowind/DesktopPreparation/CommandFailed.h"
#include "Marlowind/DesktopPreparation/CommandRunner.h"
#include "Marlowind/DesktopPreparation/platform/sim/ScriptedCommandRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace mw {
namespace {

TEST(CommandRunnerTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
    const auto marker = std::filesystem::temp_directory_path() / "marlowind-runner-injected";
    // Cleared first so that a marker left by an earlier run cannot fail the check below.
    std::filesystem::remove(marker);
    // printf takes "%s|" as its format and prints each remaining argument followed by '|'. A shell
    // would have run either touch and created the marker.
    const std::vector<std::string> arguments = {"%s|", "a  b", "$(touch " + marker.string() + ")",
                                                "; touch " + marker.string(), "\"'"};
    CommandRunner runner;
    testing::internal::CaptureStdout();
    const std::string output = runner.run("printf", arguments);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(output, "a  b|$(touch " + marker.string() + ")|; touch " + marker.string() + "|\"'|");
    EXPECT_FALSE(std::filesystem::exists(marker));
    const std::string commandLine = "command:" + commandText("printf", arguments) + "\n";
    EXPECT_EQ(printed.substr(0, commandLine.size()), commandLine);
    // The output ends in '|' and not '\n', so the echoed line gets a newline added.
    EXPECT_EQ(printed.substr(commandLine.size()), output + "\n");
}

TEST(CommandRunnerTest, FailuresThrowAndAreReported) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
        std::string description;
    };
    // The last case has the shell send SIGKILL to itself, so the runner sees signal 9 rather than
    // an exit status.
    const Case cases[] = {
        {"non-zero exit", "false", {}, "exit status 1"},
        {"exit with error output",
         "cat",
         {"/nonexistent/marlowind"},
         "exit status 1: cat: /nonexistent/marlowind: No such file or directory"},
        {"program not installed",
         "marlowind-no-such-program",
         {},
         "cannot start marlowind-no-such-program: No such file or directory"},
        {"ended by a signal", "sh", {"-c", "kill -KILL $$"}, "ended by signal 9"},
    };
    CommandRunner runner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        try {
            runner.run(c.program, c.arguments);
            ADD_FAILURE() << "no CommandFailed";
        } catch (const CommandFailed& failure) {
            EXPECT_EQ(std::string(failure.what()), c.description);
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        // On failure nothing of the program's output is echoed: only the command line and the
        // error line appear.
        EXPECT_EQ(printed, "command:" + commandText(c.program, c.arguments) +
                               "\nerror:" + c.description + "\n");
    }
}

TEST(CommandRunnerTest, ALargeOutputOnBothStreamsDoesNotStall) {
    CommandRunner runner;
    testing::internal::CaptureStdout();
    // 200 000 lines on standard output; the pipes hold far less, so both must be read as the
    // program writes.
    const std::string output = runner.run("seq", {"200000"});
    testing::internal::GetCapturedStdout();
    // "200000\n" is seven characters, the last line seq writes.
    EXPECT_EQ(output.substr(output.size() - 7), "200000\n");
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 200000);
}

TEST(ScriptedCommandRunnerTest, AnswersAsScriptedAndNotesEveryCall) {
    ScriptedCommandRunner runner;
    // The scripted answers are keyed on the command's text; a nullopt output with an error text is
    // expected to throw, and so is an unscripted command. The call log is expected to hold every
    // call, including those that threw.
    runner.answer("gsettings get a b", "true\n");
    runner.answer("gsettings set a b false", std::nullopt, "not writable");
    EXPECT_EQ(runner.run("gsettings", {"get", "a", "b"}), "true\n");
    EXPECT_THROW(runner.run("gsettings", {"set", "a", "b", "false"}), CommandFailed);
    EXPECT_THROW(runner.run("launchctl", {}), CommandFailed);
    EXPECT_EQ(runner.calls(), (std::vector<std::string>{"gsettings get a b",
                                                        "gsettings set a b false", "launchctl"}));
}

}  // namespace
}  // namespace mw
