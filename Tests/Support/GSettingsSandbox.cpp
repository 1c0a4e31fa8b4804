/*
 * Builds a private GSettings store. The constructor makes a unique temporary root, creates its
 * schema, data and config folders, records the environment that points GIO at them, and compiles
 * the schemas into the schema folder. gsettings() and applyToThisProcess() both use that
 * environment. The destructor removes the root, ignoring errors.
 */
#include "Tests/Support/GSettingsSandbox.h"

#include "Tests/Support/ChildProcess.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

GSettingsSandbox::GSettingsSandbox(const fs::path& schemaSource, const fs::path& configHome) {
    std::string pattern = (fs::temp_directory_path() / "marlowind-gsettings-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` holds the created folder's path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create the settings sandbox");
    }
    root_ = pattern;
    // A caller-given configHome is created if missing, but it lies outside root_, so the
    // destructor leaves it in place.
    const fs::path config = configHome.empty() ? root_ / "config" : configHome;
    fs::create_directories(root_ / "schemas");
    fs::create_directories(root_ / "data");
    fs::create_directories(config);
    environment_ = {
        {"GSETTINGS_BACKEND", "keyfile"},
        {"GSETTINGS_SCHEMA_DIR", (root_ / "schemas").string()},
        {"XDG_CONFIG_HOME", config.string()},
        {"XDG_DATA_DIRS", (root_ / "data").string()},
    };
    ChildProcess::Options compile;
    compile.arguments = {"glib-compile-schemas", "--strict",
                         "--targetdir=" + (root_ / "schemas").string(), schemaSource.string()};
    const CommandResult result = runCommand(compile);
    if (result.exitStatus != 0) {
        // The destructor does not run when the constructor throws, so the root is removed here.
        fs::remove_all(root_);
        throw std::runtime_error("glib-compile-schemas failed: " + result.stderrText);
    }
}

GSettingsSandbox::~GSettingsSandbox() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void GSettingsSandbox::applyToThisProcess() const {
    // Overwrite flag 1 replaces any values already set in this process.
    for (const auto& [name, value] : environment_) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

std::string GSettingsSandbox::gsettings(const std::vector<std::string>& arguments) const {
    ChildProcess::Options options;
    options.arguments = {"gsettings"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = environment_;
    // The sandbox variables are laid over this process's environment, so the tool sees only the
    // sandbox's store and schemas.
    const CommandResult result = runCommand(options);
    if (result.exitStatus != 0) {
        throw std::runtime_error("gsettings failed: " + result.stderrText);
    }
    return result.stdoutText;
}

}  // namespace testsupport
