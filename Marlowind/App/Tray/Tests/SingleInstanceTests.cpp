/*
 * Tests the request codec and the socket-path rules. It checks encode's exact lines, and decode
 * against a table of accepted and rejected lines. It checks that socketPath creates a 0700
 * directory under a given base. It also checks that socketPath refuses an existing directory open
 * to others or a symbolic link. The path tests use a per-process temporary root, removed after
 * each test.
 */
#include "Marlowind/App/Tray/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace mw {
namespace {

namespace fs = std::filesystem;
using Kind = SingleInstance::Request::Kind;

TEST(SingleInstanceCodecTest, RequestsAreOneLineEach) {
    EXPECT_EQ(SingleInstance::encode({Kind::reopen, {}}), "reopen\n");
    EXPECT_EQ(SingleInstance::encode({Kind::openUrl, "marlowind://auth?session_id=a"}),
              "open-url marlowind://auth?session_id=a\n");
    struct Case {
        const char* line;
        bool valid;
        Kind kind;
        const char* url;
    };
    // The trailing newline is optional. "open-url " with nothing after, the bare keyword, an
    // unknown command and the empty line all give nullopt; kind and url in the failing rows are
    // never compared.
    const Case cases[] = {
        {"reopen\n", true, Kind::reopen, ""},
        {"reopen", true, Kind::reopen, ""},
        {"open-url marlowind://x?session_id=1\n", true, Kind::openUrl,
         "marlowind://x?session_id=1"},
        {"open-url \n", false, Kind::reopen, ""},
        {"open-url", false, Kind::reopen, ""},
        {"quit\n", false, Kind::reopen, ""},
        {"", false, Kind::reopen, ""},
    };
    for (const Case& c : cases) {
        const auto request = SingleInstance::decode(c.line);
        ASSERT_EQ(request.has_value(), c.valid) << c.line;
        if (request) {
            EXPECT_EQ(request->kind, c.kind) << c.line;
            EXPECT_EQ(request->url, c.url) << c.line;
        }
    }
}

class SingleInstancePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid keeps test processes running at once from sharing one root.
        root = fs::temp_directory_path() / ("mw-single-" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(SingleInstancePathTest, MakesAPrivateDirectoryForTheSocket) {
    const auto socket = SingleInstance::socketPath("com.marlowind.recorder", root);
    ASSERT_TRUE(socket.has_value());
    EXPECT_EQ(*socket, root / "marlowind" / "com.marlowind.recorder.socket");
    struct stat status {};
    ASSERT_EQ(::stat((root / "marlowind").c_str(), &status), 0);
    // Only the permission bits are compared, so any group or other bit would fail here.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(SingleInstancePathTest, RefusesADirectoryOthersCanUseOrALink) {
    fs::create_directories(root / "open" / "marlowind");
    // At 0755, group and others can read and enter, which fails the 077 mask in the privacy check.
    fs::permissions(root / "open" / "marlowind", fs::perms(0755));
    EXPECT_FALSE(SingleInstance::socketPath("app", root / "open").has_value()) << "0755";

    fs::create_directories(root / "elsewhere");
    fs::permissions(root / "elsewhere", fs::perms(0700));
    fs::create_directories(root / "linked");
    // The link points at a 0700 directory, so this fails only because lstat reports the link
    // itself rather than its target.
    fs::create_directory_symlink(root / "elsewhere", root / "linked" / "marlowind");
    EXPECT_FALSE(SingleInstance::socketPath("app", root / "linked").has_value()) << "symlink";
}

}  // namespace
}  // namespace mw
