// The release package as "./x package" lays it out (the application component installed from
// this build), packed with tar and installed by the updater's own unpacking and installation:
// the program finds its libraries beside it and runs from `current`.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Marlowind/Update/Framework/ArchiveExtractor.h"
#include "Marlowind/Update/Framework/InstallLocation.h"
#include "Tests/Support/ChildProcess.h"

#ifndef MARLOWIND_BUILD_DIR
#error "MARLOWIND_BUILD_DIR must name the build folder"
#endif

namespace mw {
namespace {
namespace fs = std::filesystem;

// Runs a command to its end with its output captured.
testsupport::CommandResult run(std::vector<std::string> arguments) {
    // Only the arguments are set; every other option keeps its default.
    testsupport::ChildProcess::Options options;
    options.arguments = std::move(arguments);
    return testsupport::runCommand(std::move(options));
}

// Installs the application component of this build into a versioned folder and checks the desktop
// entry, the icon and the library search path. It then packs the folder with tar, unpacks and
// installs it through the updater's own code, and runs the result.
TEST(PackageTest, TheInstalledPackageRunsFromCurrentWithItsLibraryPathBesideIt) {
    // The folder is named by process id, so concurrent runs of the test binary do not share it.
    const fs::path root = fs::temp_directory_path() / ("mw-package-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path stage = root / "marlowind-0.1.0";
    // The build folder comes from the compile-time macro. The prefix is the versioned stage
    // folder, so the tree has the same top folder as a release.
    const auto installed = run({"cmake", "--install", MARLOWIND_BUILD_DIR, "--component",
                                "application", "--prefix", stage.string()});
    ASSERT_EQ(installed.exitStatus, 0) << installed.stderrText;
    EXPECT_TRUE(fs::is_directory(stage / "lib"));
    std::ifstream desktop(stage / "share" / "applications" / "marlowind.desktop");
    std::stringstream desktopText;
    desktopText << desktop.rdbuf();
    // The desktop entry must launch the program by name with a %u argument.
    EXPECT_NE(desktopText.str().find("Exec=marlowind %u\n"), std::string::npos)
        << desktopText.str();
    EXPECT_TRUE(fs::is_regular_file(stage / "share" / "icons" / "hicolor" / "scalable" / "apps" /
                                    "marlowind.svg"));

    const auto dynamic = run({"readelf", "-d", (stage / "bin" / "marlowind").string()});
    ASSERT_EQ(dynamic.exitStatus, 0) << dynamic.stderrText;
    // The dynamic section must carry $ORIGIN/../lib. The executable in bin/ then finds the
    // libraries in the sibling lib/ wherever the version folder ends up.
    EXPECT_NE(dynamic.stdoutText.find("[$ORIGIN/../lib]"), std::string::npos) << dynamic.stdoutText;

    // Running from root makes each entry start with the versioned top folder. Owner and group 0
    // are recorded for every entry.
    const auto packed = run({"tar", "--owner=0", "--group=0", "-C", root.string(), "-czf",
                             (root / "package.tar.gz").string(), "marlowind-0.1.0"});
    ASSERT_EQ(packed.exitStatus, 0) << packed.stderrText;
    InstallLocation location(root / "lib");
    const fs::path staging = location.makeStagingFolder("0.1.0");
    std::atomic<bool> cancelled{false};
    // The extractor must accept an archive made by tar itself, not only ones written by the test
    // helpers.
    const auto refusal = ArchiveExtractor::extract(root / "package.tar.gz", staging, {}, cancelled);
    ASSERT_FALSE(refusal.has_value()) << *refusal;
    location.install(staging, "0.1.0");

    // Running through `current` proves that the link, the executable and its library path all
    // resolve after installation.
    const auto version = run({location.currentExecutable().string(), "--version"});
    EXPECT_EQ(version.exitStatus, 0) << version.stderrText;
    EXPECT_EQ(version.stdoutText, "marlowind 0.1.0\n");
    // Reached only when no ASSERT stopped the test earlier. The removal before staging clears what
    // a failed run left.
    fs::remove_all(root);
}

}  // namespace
}  // namespace mw
