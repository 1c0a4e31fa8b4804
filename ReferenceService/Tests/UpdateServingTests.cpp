// The update host of the reference service and its release commands, through the real binary:
// a key pair is made, an archive signed and the signature checked with the application's
// scheme; the feeds and archives of the --updates folder are served over HTTPS with ranges,
// and nothing else of the disk is.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Marlowind/Update/Framework/Ed25519.h"
#include "ReferenceService/Tests/Support/ChildProcess.h"
#include "ReferenceService/Tests/Support/CurlClient.h"
#include "ReferenceService/Tests/Support/TempDirectory.h"

namespace mws::test {
namespace {

// A macro the build supplies, naming the service executable to run.
const std::string binary = MWS_SERVICE_BINARY;

// Runs the binary to completion with these arguments and returns its exit code and output.
ChildProcess::Result service(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), binary);
    return ChildProcess::run(arguments);
}

// The binary serving on a free port, with the addresses it printed at start-up.
struct ServedUpdates {
    // Each readLine waits up to 20 seconds. If the process ends or stays silent first, baseUrl is
    // left empty, which the tests assert against.
    ServedUpdates(const std::filesystem::path& folder, std::vector<std::string> extra) {
        std::vector<std::string> arguments = {binary, "--data", (folder / "data").string(),
                                              "--port", "0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        process = std::make_unique<ChildProcess>(arguments);
        while (auto line = process->readLine(std::chrono::seconds(20))) {
            // rfind(x, 0) == 0 tests for a prefix; 9 and 13 are the lengths of the two prefixes.
            if (line->rfind("ca file: ", 0) == 0) {
                caFile = line->substr(9);
            } else if (line->rfind("listening on ", 0) == 0) {
                baseUrl = line->substr(13);
                break;
            }
        }
    }
    std::unique_ptr<ChildProcess> process;
    std::string caFile;
    std::string baseUrl;
};

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(UpdateServingTests, KeygenMakesAPrivateKeyAndSignPrintsTheFeedItemsSignature) {
    TempDirectory folder;
    const auto key = folder.path() / "release.key";
    const ChildProcess::Result made = service({"release", "keygen", "--key", key.string()});
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
    ASSERT_EQ(made.standardOutput.rfind("public key: ", 0), 0u) << made.standardOutput;
    // The output is "public key: ", the key and a newline: 12 characters are dropped in front and
    // one at the end.
    const std::string publicKey = made.standardOutput.substr(12, made.standardOutput.size() - 13);
    EXPECT_EQ(publicKey.size(), 44u) << "32 bytes in base64";
    struct stat info {};
    ASSERT_EQ(::stat(key.c_str(), &info), 0);
    // Only the owner may read and write the private key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Running keygen again on the same path has to fail and leave the first key in place.
    const ChildProcess::Result again = service({"release", "keygen", "--key", key.string()});
    EXPECT_EQ(again.exitCode, 1) << "an existing key is never replaced";

    const auto archive = folder.path() / "marlowind-0.2.0.tar.gz";
    write(archive, "release bytes");
    const ChildProcess::Result signedLine =
        service({"release", "sign", "--key", key.string(), archive.string()});
    ASSERT_EQ(signedLine.exitCode, 0) << signedLine.standardError;
    const std::string prefix = "mw:edSignature=\"";
    // length="13" is the size of "release bytes", the archive written above.
    const std::string suffix = "\" length=\"13\"\n";
    ASSERT_EQ(signedLine.standardOutput.rfind(prefix, 0), 0u) << signedLine.standardOutput;
    ASSERT_GT(signedLine.standardOutput.size(), prefix.size() + suffix.size());
    EXPECT_EQ(signedLine.standardOutput.substr(signedLine.standardOutput.size() - suffix.size()),
              suffix);
    // The signature is whatever lies between the prefix and the suffix.
    const std::string signature = signedLine.standardOutput.substr(
        prefix.size(), signedLine.standardOutput.size() - prefix.size() - suffix.size());

    const auto decoded = mw::Ed25519::decodePublicKey(publicKey);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(mw::Ed25519::verifyFile(archive, *decoded, signature));
    // One byte changed at the same length must make verification fail.
    write(archive, "release bytez");
    EXPECT_FALSE(mw::Ed25519::verifyFile(archive, *decoded, signature));

    // Handing the archive itself over as the key must fail with exit code 1.
    const ChildProcess::Result noKey =
        service({"release", "sign", "--key", archive.string(), archive.string()});
    EXPECT_EQ(noKey.exitCode, 1) << "an archive is not a key";
}

TEST(UpdateServingTests, TheUpdatesFolderIsServedWithRangesAndNothingBesideIt) {
    TempDirectory folder;
    const auto updates = folder.path() / "updates";
    std::filesystem::create_directories(updates);
    write(updates / "appcast.xml", "<rss><channel/></rss>");
    write(updates / "appcast-beta.xml", "<rss><channel><item/></channel></rss>");
    write(updates / "marlowind-0.2.0.tar.gz", "0123456789");
    // A hidden file, a file outside the folder and a symbolic link pointing to it; each must be
    // refused below.
    write(updates / ".hidden", "secret");
    write(folder.path() / "outside.txt", "outside");
    std::filesystem::create_symlink(folder.path() / "outside.txt", updates / "linked.txt");

    auto process = std::make_unique<ChildProcess>(
        std::vector<std::string>{binary, "--data", (folder.path() / "data").string(), "--port", "0",
                                 "--updates", updates.string()});
    std::string caFile;
    std::string baseUrl;
    // The same start-up parse as in ServedUpdates, done inline.
    while (std::optional<std::string> line = process->readLine(std::chrono::seconds(20))) {
        if (line->rfind("ca file: ", 0) == 0) {
            caFile = line->substr(9);
        } else if (line->rfind("listening on ", 0) == 0) {
            baseUrl = line->substr(13);
            break;
        }
    }
    ASSERT_FALSE(baseUrl.empty());
    CurlClient curl(caFile);

    const HttpAnswer stable = curl.get(baseUrl + "/linux-update/appcast.xml");
    EXPECT_EQ(stable.status, 200);
    EXPECT_EQ(stable.body, "<rss><channel/></rss>");
    EXPECT_EQ(stable.header("content-type"), "application/rss+xml; charset=utf-8");
    EXPECT_EQ(curl.get(baseUrl + "/linux-update/appcast-beta.xml").body,
              "<rss><channel><item/></channel></rss>");

    const HttpAnswer whole = curl.get(baseUrl + "/linux-update/marlowind-0.2.0.tar.gz");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, "0123456789");
    EXPECT_EQ(whole.header("accept-ranges"), "bytes");
    const HttpAnswer rest =
        curl.get(baseUrl + "/linux-update/marlowind-0.2.0.tar.gz", {"Range: bytes=4-"});
    EXPECT_EQ(rest.status, 206);
    EXPECT_EQ(rest.body, "456789");
    EXPECT_EQ(rest.header("content-range"), "bytes 4-9/10");

    for (const char* path :
         {"/linux-update/.hidden", "/linux-update/linked.txt", "/linux-update/..%2Foutside.txt",
          "/linux-update/missing.tar.gz", "/linux-update/"}) {
        const HttpAnswer refused = curl.get(baseUrl + path);
        EXPECT_EQ(refused.status, 404) << path;
        // The body checks show that no refusal page echoes the content of the hidden or outside
        // file.
        EXPECT_EQ(refused.body.find("secret"), std::string::npos) << path;
        EXPECT_EQ(refused.body.find("outside"), std::string::npos) << path;
    }
}

TEST(UpdateServingTests, WithoutAnUpdatesFolderThereAreNoFeeds) {
    TempDirectory folder;
    // Started without --updates, so the feed path must be unknown.
    const ServedUpdates served(folder.path(), {});
    ASSERT_FALSE(served.baseUrl.empty());
    CurlClient curl(served.caFile);
    EXPECT_EQ(curl.get(served.baseUrl + "/linux-update/appcast.xml").status, 404);
}

}  // namespace
}  // namespace mws::test
