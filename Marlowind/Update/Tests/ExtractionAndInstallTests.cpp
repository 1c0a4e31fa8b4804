// Unpacking release archives and installing them: every kind of hostile entry is refused, a
// sound release unpacks with its modes and inner links, and `current` switches to a complete
// version and back.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Marlowind/Update/Framework/ArchiveExtractor.h"
#include "Marlowind/Update/Framework/InstallLocation.h"
#include "Marlowind/Update/Tests/Support/ReleaseArchive.h"

namespace mw {
namespace {
namespace fs = std::filesystem;
using test::ArchiveEntry;
using Kind = test::ArchiveEntry::Kind;

// Fixture giving each test its own temporary root, with an "out" folder for the extractor to
// unpack into. TearDown deletes the whole root again.
class ExtractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test's name, so tests and concurrent runs
        // of the binary each get a different folder.
        root = fs::temp_directory_path() /
               ("mw-extract-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything an earlier run with the same process id and test name left behind, so
        // each test starts from an empty tree.
        fs::remove_all(root);
        fs::create_directories(root / "out");
    }
    void TearDown() override { fs::remove_all(root); }

    // Recreates "out" on every call so one loop case never sees another case's files. It then
    // writes the entries as a gzip tar and unpacks it. The result is the refusal text, or nullopt
    // when the archive unpacked. The cancel flag stays false, so extraction never stops early.
    std::optional<std::string> extract(const std::vector<ArchiveEntry>& entries) {
        fs::remove_all(root / "out");
        fs::create_directories(root / "out");
        test::writeTarGz(root / "release.tar.gz", entries);
        std::atomic<bool> cancelled{false};
        return ArchiveExtractor::extract(root / "release.tar.gz", root / "out", {}, cancelled);
    }

    fs::path root;
};

// Each case pairs one hostile entry with the substring its refusal must contain. For set-gid the
// expected text is also "set-uid", so both special modes (04755 and 02755) must be refused with
// wording that contains it.
TEST_F(ExtractionTest, RefusesEveryEntryThatCouldReachOutOrDoesNotBelongInARelease) {
    struct Case {
        const char* name;
        ArchiveEntry entry;
        const char* expectedReason;
    };
    const Case cases[] = {
        {"dot-dot path", {"app/../../escaped", Kind::file, "x", 0644, ""}, "leads out"},
        {"leading dot-dot", {"../escaped", Kind::file, "x", 0644, ""}, "leads out"},
        {"absolute path", {"/tmp/escaped", Kind::file, "x", 0644, ""}, "absolute path"},
        {"absolute symlink", {"app/passwd", Kind::symlink, "", 0777, "/etc/passwd"}, "absolute"},
        {"symlink out", {"app/up", Kind::symlink, "", 0777, "../../outside"}, "leads out"},
        {"hard link", {"app/hard", Kind::hardlink, "", 0644, "app/bin/marlowind"}, "hard link"},
        {"fifo", {"app/pipe", Kind::fifo, "", 0644, ""}, "device, FIFO or socket"},
        {"set-uid", {"app/bin/helper", Kind::file, "x", 04755, ""}, "set-uid"},
        {"set-gid", {"app/bin/helper", Kind::file, "x", 02755, ""}, "set-uid"},
        {"sticky", {"app/tmp", Kind::directory, "", 01777, ""}, "sticky"},
    };
    for (const Case& each : cases) {
        // Every archive also holds an ordinary executable. The cases therefore differ only in the
        // hostile entry.
        std::vector<ArchiveEntry> entries = {
            {"app/bin/marlowind", Kind::file, "#!/bin/sh\n", 0755, ""}, each.entry};
        const std::optional<std::string> refusal = extract(entries);
        ASSERT_TRUE(refusal.has_value()) << each.name;
        EXPECT_NE(refusal->find(each.expectedReason), std::string::npos)
            << each.name << ": " << *refusal;
        // The escaping paths resolve to these two places. For "app/../../escaped", out/app/.. is
        // out, and out/.. is root, giving root/escaped. The link "../../outside", made at
        // out/app/up, resolves to root/outside.
        EXPECT_FALSE(fs::exists(root / "escaped")) << each.name;
        EXPECT_FALSE(fs::exists(root / "outside")) << each.name;
    }
}

// "app/loop" points at ".", so writing "app/loop/file" would follow the link the archive itself
// just made. Extraction must refuse this.
TEST_F(ExtractionTest, NothingIsWrittenThroughALinkTheArchiveMadeItself) {
    const std::vector<ArchiveEntry> entries = {
        {"app/loop", Kind::symlink, "", 0777, "."},
        {"app/loop/file", Kind::file, "through the link", 0644, ""},
    };
    EXPECT_TRUE(extract(entries).has_value());
}

// A well-formed release must unpack under its versioned top folder with modes kept exactly and its
// relative symlink left as written.
TEST_F(ExtractionTest, ASoundReleaseUnpacksWithItsModesAndInnerLinks) {
    const auto refusal = extract(test::releaseEntries("0.2.0", "#!/bin/sh\necho 0.2.0\n"));
    ASSERT_FALSE(refusal.has_value()) << *refusal;
    const fs::path top = root / "out" / "marlowind-0.2.0";
    struct stat info {};
    ASSERT_EQ(::stat((top / "bin" / "marlowind").c_str(), &info), 0);
    // Masking with 07777 keeps the special bits as well as the permissions, so a stray set-uid or
    // sticky bit would fail the comparison.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((top / "share/applications/marlowind.desktop").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(fs::read_symlink(top / "lib" / "libmarlowind-support.so"),
              "libmarlowind-support.so.1");
}

// Two files must both be refused: an archive cut to half its size, and a text file given an
// archive's name.
TEST_F(ExtractionTest, ATruncatedOrForeignFileIsNotUnpacked) {
    test::writeTarGz(root / "whole.tar.gz", test::releaseEntries("0.2.0", "#!/bin/sh\n"));
    const auto size = fs::file_size(root / "whole.tar.gz");
    fs::copy_file(root / "whole.tar.gz", root / "half.tar.gz");
    // Halving the length cuts the compressed stream mid-way. For example, a 2000-byte archive is
    // cut to 1000 bytes.
    fs::resize_file(root / "half.tar.gz", size / 2);
    std::ofstream(root / "text.tar.gz") << "not an archive at all";
    std::atomic<bool> cancelled{false};
    for (const char* name : {"half.tar.gz", "text.tar.gz"}) {
        fs::remove_all(root / "out");
        fs::create_directories(root / "out");
        EXPECT_TRUE(ArchiveExtractor::extract(root / name, root / "out", {}, cancelled).has_value())
            << name;
    }
}

// Reuses the extraction fixture's temporary root. Installations go under root/lib.
class InstallLocationTest : public ExtractionTest {
protected:
    // Unpacks a release of `version` into a staging folder of the location.
    fs::path stage(InstallLocation& location, const std::string& version) {
        // Staging folders come from the location itself. Unpacking into one must succeed, because
        // the install tests depend on a complete release.
        const fs::path staging = location.makeStagingFolder(version);
        test::writeTarGz(root / "stage.tar.gz", test::releaseEntries(version, "#!/bin/sh\n"));
        std::atomic<bool> cancelled{false};
        EXPECT_FALSE(
            ArchiveExtractor::extract(root / "stage.tar.gz", staging, {}, cancelled).has_value());
        return staging;
    }
};

TEST_F(InstallLocationTest, InstallingSwitchesCurrentAndRollingBackPutsThePreviousVersionBack) {
    InstallLocation location(root / "lib");
    EXPECT_FALSE(location.currentVersion().has_value());

    // With nothing installed before, `previous` stays empty, and `current` becomes a relative link
    // naming the version folder.
    const auto first = location.install(stage(location, "0.1.0"), "0.1.0");
    EXPECT_FALSE(first.previous.has_value());
    EXPECT_EQ(fs::read_symlink(root / "lib" / "current"), "0.1.0");
    EXPECT_TRUE(fs::is_regular_file(root / "lib" / "0.1.0" / "bin" / "marlowind"));

    const auto second = location.install(stage(location, "0.2.0"), "0.2.0");
    // `previous` records the version `current` pointed at before the switch. Rolling back uses it.
    EXPECT_EQ(second.previous, "0.1.0");
    EXPECT_EQ(fs::read_symlink(root / "lib" / "current"), "0.2.0");
    EXPECT_TRUE(fs::exists(root / "lib" / "0.1.0")) << "the previous version stays";
    EXPECT_TRUE(fs::is_regular_file(location.currentExecutable()));

    // Rolling back the second install points `current` back at its `previous` and deletes the
    // newer version's folder.
    location.rollBack(second);
    EXPECT_EQ(fs::read_symlink(root / "lib" / "current"), "0.1.0");
    EXPECT_FALSE(fs::exists(root / "lib" / "0.2.0"));

    // Rolling back an install that had no previous version removes the `current` link altogether,
    // along with that version's folder.
    location.rollBack(first);
    EXPECT_FALSE(fs::is_symlink(root / "lib" / "current"));
    EXPECT_FALSE(fs::exists(root / "lib" / "0.1.0"));
}

// A staging folder that was never installed, and a leftover link named ".current-" plus digits,
// are both expected to be removed by the next successful install.
TEST_F(InstallLocationTest, WhatAnAbandonedInstallationLeftGoesWithTheNextOne) {
    InstallLocation location(root / "lib");
    const fs::path abandoned = stage(location, "0.1.0");
    fs::create_symlink("0.1.0", root / "lib" / ".current-4242");
    location.install(stage(location, "0.2.0"), "0.2.0");
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::is_symlink(root / "lib" / ".current-4242"));
    EXPECT_EQ(fs::read_symlink(root / "lib" / "current"), "0.2.0");
}

// An install without the executable must throw and leave `current` and the version folders
// untouched.
TEST_F(InstallLocationTest, AReleaseWithoutItsExecutableOrWithABadVersionIsNotInstalled) {
    InstallLocation location(root / "lib");
    location.install(stage(location, "0.1.0"), "0.1.0");

    const fs::path empty = location.makeStagingFolder("0.2.0");
    std::ofstream(empty / "README") << "no program here";
    EXPECT_THROW(location.install(empty, "0.2.0"), std::runtime_error);
    EXPECT_EQ(fs::read_symlink(root / "lib" / "current"), "0.1.0");
    EXPECT_FALSE(fs::exists(root / "lib" / "0.2.0"));

    // Each of these names is refused when the staging folder is made: one climbs to the parent,
    // one is empty, one starts with a dot, and one holds a separator.
    for (const char* version : {"../0.2.0", "", ".hidden", "a/b"}) {
        EXPECT_THROW(location.makeStagingFolder(version), std::runtime_error) << version;
    }
    // Reinstalling the version `current` points at throws, and the link keeps its target.
    EXPECT_THROW(location.install(stage(location, "0.1.0"), "0.1.0"), std::runtime_error)
        << "the version in use is never replaced";
    EXPECT_EQ(fs::read_symlink(root / "lib" / "current"), "0.1.0");
}

}  // namespace
}  // namespace mw
