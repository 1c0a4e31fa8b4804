#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A private GSettings store for tests: the key-file backend (GSETTINGS_BACKEND=keyfile) under a
// configuration folder of its own, and only the schemas compiled from `schemaSource` with
// glib-compile-schemas (XDG_DATA_DIRS points to an empty folder, so the machine's schemas and
// settings are neither read nor changed). Processes given environment() share the store; its
// folders are removed when the object goes.
//
// THREADING CONTRACT: one thread at a time (the test's).
class GSettingsSandbox {
public:
    // `configHome`: the XDG_CONFIG_HOME to keep the key file in (a GUI session's own, say);
    // empty: a folder of the sandbox. Throws std::runtime_error when the schemas do not compile.
    explicit GSettingsSandbox(const std::filesystem::path& schemaSource,
                              const std::filesystem::path& configHome = {});
    ~GSettingsSandbox();
    GSettingsSandbox(const GSettingsSandbox&) = delete;
    GSettingsSandbox& operator=(const GSettingsSandbox&) = delete;

    const std::map<std::string, std::string>& environment() const { return environment_; }
    // Sets environment() in this process, for code under test that uses GIO in-process (GIO
    // reads it once, at its first use of settings).
    void applyToThisProcess() const;

    // Runs `gsettings ARGUMENTS...` on the store; its standard output. Throws
    // std::runtime_error when it fails.
    std::string gsettings(const std::vector<std::string>& arguments) const;

private:
    std::filesystem::path root_;
    std::map<std::string, std::string> environment_;
};

}  // namespace testsupport
