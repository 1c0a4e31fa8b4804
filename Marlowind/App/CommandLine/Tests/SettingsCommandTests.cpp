/*
 * Tests the settings command line, both inside this process and as a separate process. The
 * in-process tests build AppSettings over an in-memory store and a SettingsCommand that writes to
 * string streams, then check what list, get and set print and the exit codes they return. Exit
 * code 2 marks an unknown key or a bad value, and such a refusal must leave the store empty. A
 * store that keeps nothing checks that a failed write is reported with kStoreError. The process
 * tests point XDG_CONFIG_HOME at a temporary folder, run the built binary through popen, and check
 * that each side reads what the other wrote.
 */
#include "Foundation/Bundle/Bundle.h"
#include "Marlowind/App/CommandLine/SettingsCommand.h"
#include "Marlowind/App/Settings/AppSettings.h"
#include "Marlowind/App/Settings/InMemoryUserDefaults.h"
#include "Marlowind/App/Settings/UserDefaultsSuite.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {

using mw::AppSettings;
using mw::SettingsCommand;

// Members initialize in declaration order, so store and settings exist before settings is passed
// to the store-backed AppSettings, and settings and both streams exist before command is built
// from them.
class SettingsCommandTest : public ::testing::Test {
protected:
    std::shared_ptr<mw::InMemoryUserDefaults> store = std::make_shared<mw::InMemoryUserDefaults>();
    AppSettings settings{store, AppSettings::StartMode::inspection};
    std::ostringstream out;
    std::ostringstream err;
    SettingsCommand command{settings, out, err};
};

// Numbers print as floats, so the stored 640 reads back as 640.0; the expected string also fixes
// the order in which list prints the keys.
TEST_F(SettingsCommandTest, ListPrintsEveryKeyWithItsValue) {
    settings.setUserSizes(mw::UserSizes{{{640, 480}}});
    EXPECT_EQ(command.list(), 0);
    EXPECT_EQ(out.str(),
              "isFirstLaunch=true\n"
              "authorizationPrompted=false\n"
              "countdown=3.0\n"
              "userSizes={\"sizes\":[[640.0,480.0]]}\n"
              "hideDock=false\n"
              "hideDesktopIcons=false\n"
              "hideAppDockIcon=false\n"
              "disableSystemNotifications=false\n"
              "showsCursor=false\n"
              "screenRecordingPrompted=false\n"
              "accessibilityPrompted=false\n"
              "monitorDevices=false\n"
              "savedDimensions=[]\n");
}

// For a refused value, readBack is the default that get still shows, e.g. countdown stays 3.0.
struct SetCase {
    const char* key;
    const char* value;
    int exitCode;
    const char* readBack;  // what "get" prints afterwards
};

TEST_F(SettingsCommandTest, SetChecksTheValueAgainstTheSetting) {
    // The cases show the rules: countdown takes a non-negative JSON number (0 passes, -1 and the
    // string "5" fail), booleans need JSON true or false rather than 1 or yes, userSizes must be
    // an object with a sizes list, and savedDimensions is a list of point pairs rather than flat
    // quads.
    const SetCase cases[] = {
        {"countdown", "5", 0, "5.0"},
        {"countdown", "0", 0, "0.0"},
        {"countdown", "-1", 2, "3.0"},
        {"countdown", "\"5\"", 2, "3.0"},
        {"countdown", "five", 2, "3.0"},
        {"hideDock", "true", 0, "true"},
        {"hideDock", "1", 2, "false"},
        {"hideDock", "yes", 2, "false"},
        {"userSizes", R"({"sizes":[[640,480],[1024,768]]})", 0,
         R"({"sizes":[[640.0,480.0],[1024.0,768.0]]})"},
        {"userSizes", "[[640,480]]", 2, R"({"sizes":[]})"},
        {"savedDimensions", "[[[0,0],[800,600]]]", 0, "[[[0.0,0.0],[800.0,600.0]]]"},
        {"savedDimensions", "[[0,0,800,600]]", 2, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        // Each case gets a fresh store and command, so a refused case reads the default and not a
        // value stored by an earlier case.
        auto localStore = std::make_shared<mw::InMemoryUserDefaults>();
        AppSettings local(localStore, AppSettings::StartMode::inspection);
        std::ostringstream localOut, localErr;
        SettingsCommand localCommand(local, localOut, localErr);
        EXPECT_EQ(localCommand.set(c.key, c.value), c.exitCode);
        // The error stream must be empty exactly when the exit code is 0.
        EXPECT_EQ(localErr.str().empty(), c.exitCode == 0) << localErr.str();
        if (c.exitCode != 0) {
            EXPECT_EQ(localStore->dictionaryRepresentation(), nlohmann::json::object());
        }
        // localOut must hold only get's line, so set prints nothing to the output stream, even
        // when it succeeds.
        EXPECT_EQ(localCommand.get(c.key), 0);
        EXPECT_EQ(localOut.str(), std::string(c.readBack) + "\n");
    }
}

TEST_F(SettingsCommandTest, UnknownKeysAreRefusedWithTheKnownOnes) {
    // Only exact listed names are keys, so this near match is refused with 2.
    EXPECT_EQ(command.get("savedDimensionsData"), 2);
    EXPECT_EQ(command.set("colour", "1"), 2);
    EXPECT_NE(err.str().find("unknown key 'colour'"), std::string::npos);
    // The refusal message also lists the known keys; finding savedDimensions checks that list.
    EXPECT_NE(err.str().find("savedDimensions"), std::string::npos);
    EXPECT_EQ(store->dictionaryRepresentation(), nlohmann::json::object());
}

// A store that keeps nothing, like a full disk.
class RefusingUserDefaults final : public mw::UserDefaults {
public:
    // Every read comes back empty, so AppSettings falls back to its defaults.
    std::optional<nlohmann::json> object(std::string_view) const override { return {}; }
    bool set(std::string_view, const nlohmann::json&) override { return false; }
    bool remove(std::string_view) override { return false; }
    nlohmann::json dictionaryRepresentation() const override { return nlohmann::json::object(); }
};

TEST(SettingsCommandStoreFailure, AValueTheStoreDidNotKeepIsNotReportedAsSet) {
    AppSettings settings(std::make_shared<RefusingUserDefaults>(),
                         AppSettings::StartMode::inspection);
    std::ostringstream out, err;
    SettingsCommand command(settings, out, err);
    // The value is valid, so this result shows that set checks whether the store kept the value,
    // not only whether the value is well formed.
    EXPECT_EQ(command.set("hideDock", "true"), SettingsCommand::kStoreError);
    EXPECT_NE(err.str().find("could not store hideDock"), std::string::npos);
}

// The real command line, run as its own process against a settings folder of the test's.
class SettingsProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test runs apart, and remove_all clears anything left by
        // an earlier run with the same id.
        configHome = std::filesystem::temp_directory_path() /
                     ("mw-settings-process-" + std::to_string(::getpid()));
        std::filesystem::remove_all(configHome);
    }
    void TearDown() override { std::filesystem::remove_all(configHome); }

    struct Result {
        int exitCode;
        std::string output;
    };
    Result run(const std::string& arguments) const {
        // Both paths are single-quoted for the shell, the arguments are left unquoted so they
        // split into words, and 2>&1 routes error messages into the captured output.
        const std::string line = "XDG_CONFIG_HOME='" + configHome.string() + "' '" +
                                 MARLOWIND_BINARY + "' " + arguments + " 2>&1";
        FILE* pipe = ::popen(line.c_str(), "r");
        Result result{-1, ""};
        std::array<char, 256> buffer{};
        // fgets reads at most 255 characters per call, so a longer line arrives in pieces that are
        // joined here.
        while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
            result.output += buffer.data();
        }
        const int status = ::pclose(pipe);
        // A process ended by a signal reports -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    std::shared_ptr<mw::UserDefaults> openStore() const {
        // Opens the same file the binary uses: the marlowind folder under configHome, in the suite
        // named from the main bundle identifier.
        return mw::UserDefaultsSuite::open(
            configHome / "marlowind",
            mw::UserDefaultsSuite::suiteName(fnd::Bundle::main().identifier));
    }

    std::filesystem::path configHome;
};

TEST_F(SettingsProcessTest, AnotherProcessReadsWhatThisOneWrote) {
    {
        // The scope ends this AppSettings before any child process reads the folder.
        AppSettings settings(openStore());
        settings.setCountdown(10);
        settings.setSavedDimensions({{0, 0, 320, 200}});
    }
    EXPECT_EQ(run("settings get countdown").output, "10.0\n");
    EXPECT_EQ(run("settings get savedDimensions").output, "[[[0.0,0.0],[320.0,200.0]]]\n");

    const auto set = run("settings set showsCursor true");
    EXPECT_EQ(set.exitCode, 0) << set.output;
    // A fresh store rereads the file the child wrote; countdown still being 10 shows that the
    // child's write kept the other keys.
    const AppSettings reread(openStore(), AppSettings::StartMode::inspection);
    EXPECT_TRUE(reread.showsCursor());
    EXPECT_EQ(reread.countdown(), 10.0);
}

TEST_F(SettingsProcessTest, BadInputExitsWithTwoAndChangesNothing) {
    const auto badValue = run("settings set countdown soon");
    EXPECT_EQ(badValue.exitCode, 2);
    EXPECT_NE(badValue.output.find("bad value 'soon' for countdown"), std::string::npos);
    EXPECT_EQ(run("settings set nothing 1").exitCode, 2);
    EXPECT_EQ(run("settings frobnicate").exitCode, 2);
    // None of the refused commands may have created the defaults file.
    EXPECT_FALSE(
        std::filesystem::exists(configHome / "marlowind" / "com.marlowind.recorder-defaults.json"));
    EXPECT_EQ(run("--help").exitCode, 0);
    // The stored countdown is still the default 3.0.
    EXPECT_EQ(run("settings get countdown").output, "3.0\n");
}

}  // namespace
