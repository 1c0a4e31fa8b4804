/*
 * Tests PrivateFile and PrivateFolder against a fresh temporary root made by mkdtemp and removed
 * after each test. Files written through PrivateFile end up at mode 0600 and are truncated, and a
 * symbolic link in the file's place makes prepare fail with ELOOP. PrivateFolder narrows every
 * level to 0700 while leaving the base alone, honours mustBeNew, and refuses a link standing in
 * for a level, naming that link. Modes are read with symlink_status so a link's own entry is
 * inspected.
 */
#include "Foundation/System/PrivateFile.h"
#include "Foundation/System/PrivateFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

fs::perms modeOf(const fs::path& path) {
    // symlink_status reads the entry itself, not what a link points to.
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

std::string contentOf(const fs::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class PrivateFilesTest : public ::testing::Test {
protected:
    PrivateFilesTest() {
        std::string pattern = (fs::temp_directory_path() / "mw-private-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place inside the buffer and returns it, so root gets the
        // name that was actually created.
        root = ::mkdtemp(pattern.data());
    }
    ~PrivateFilesTest() override { fs::remove_all(root); }

    fs::path root;
};

TEST_F(PrivateFilesTest, AFileIsWrittenForItsOwnerOnlyEvenWhenItExistedOpenly) {
    const fs::path fresh = root / "fresh.json";
    fnd::PrivateFile::openForWriting(fresh).writeAll("[]");
    EXPECT_EQ(modeOf(fresh), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(contentOf(fresh), "[]");

    const fs::path open = root / "open.json";
    std::ofstream(open) << "old and longer";
    fs::permissions(open, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    // Opening alone is enough to narrow a world-readable file to 0600 and empty its old contents.
    fnd::PrivateFile::openStreamForWriting(open);
    EXPECT_EQ(modeOf(open), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(contentOf(open), "") << "emptied";
}

TEST_F(PrivateFilesTest, ALinkInTheFilesPlaceIsNotFollowed) {
    const fs::path target = root / "elsewhere.txt";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, root / "capture.mp4");
    try {
        fnd::PrivateFile::prepare(root / "capture.mp4");
        ADD_FAILURE() << "wrote through the link";
    } catch (const std::system_error& error) {
        // ELOOP is the error from refusing to follow a link in the final path component; the
        // target keeps its content.
        EXPECT_EQ(error.code().value(), ELOOP);
    }
    EXPECT_EQ(contentOf(target), "keep");
}

TEST_F(PrivateFilesTest, FoldersAreMadeLevelByLevelForTheOwnerOnly) {
    fs::create_directory(root / "cache");
    fs::permissions(root / "cache", fs::perms::all);
    fs::create_directory(root / "cache" / "marlowind");
    fs::permissions(root / "cache" / "marlowind", fs::perms::all);
    // Both existing levels start at mode 0777; only the new levels are created, yet all three end
    // up at 0700.
    const fs::path made = fnd::PrivateFolder::make(root / "cache", {"marlowind", "recordings", "A"},
                                                   fnd::PrivateFolder::Last::mustBeNew);
    EXPECT_EQ(made, root / "cache" / "marlowind" / "recordings" / "A");
    EXPECT_TRUE(fs::is_directory(made));
    for (const fs::path& level :
         {root / "cache" / "marlowind", root / "cache" / "marlowind" / "recordings", made}) {
        EXPECT_EQ(modeOf(level), fs::perms::owner_all) << level;
    }
    EXPECT_EQ(modeOf(root / "cache"), fs::perms::all) << "the base is the user's own choice";

    // A second mustBeNew call fails because the last level now exists; mayExist accepts it and
    // returns the same path.
    EXPECT_THROW(fnd::PrivateFolder::make(root / "cache", {"marlowind", "recordings", "A"},
                                          fnd::PrivateFolder::Last::mustBeNew),
                 fnd::PrivateFolder::Error);
    EXPECT_EQ(fnd::PrivateFolder::make(root / "cache", {"marlowind", "recordings", "A"},
                                       fnd::PrivateFolder::Last::mayExist),
              made);
}

TEST_F(PrivateFilesTest, ALinkInPlaceOfAFolderIsRefusedWithItsName) {
    fs::create_directories(root / "elsewhere");
    fs::create_directories(root / "cache" / "marlowind");
    fs::create_directory_symlink(root / "elsewhere", root / "cache" / "marlowind" / "recordings");
    try {
        fnd::PrivateFolder::make(root / "cache", {"marlowind", "recordings", "B"},
                                 fnd::PrivateFolder::Last::mustBeNew);
        ADD_FAILURE() << "made a folder through the link";
    } catch (const fnd::PrivateFolder::Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot use " + (root / "cache" / "marlowind" / "recordings").string() +
                      ": it is a symbolic link, not a folder");
    }
    // Nothing was created inside the link's target, so the walk stopped at the link.
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

}  // namespace
