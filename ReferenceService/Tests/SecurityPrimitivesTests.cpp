/*
 * Checks the hashing, token and password primitives directly, without a service: SHA-256 of
 * strings and files, random tokens and uids, base64url coding and salted PBKDF2 password hashes.
 */
#include <gtest/gtest.h>

#include <set>

#include "ReferenceService/Core/Security/PasswordHasher.h"
#include "ReferenceService/Core/Security/Sha256.h"
#include "ReferenceService/Core/Security/TokenGenerator.h"
#include "ReferenceService/Tests/Support/TempDirectory.h"

#include <fstream>

namespace mws {
namespace {

TEST(SecurityPrimitivesTests, Sha256MatchesTheKnownDigests) {
    EXPECT_EQ(Sha256::hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    test::TempDirectory folder;
    std::ofstream(folder.path() / "abc") << "abc";
    // A file hashes to the same digest as its contents, and a file that is not there throws rather
    // than hashing as empty.
    EXPECT_EQ(Sha256::hexOfFile(folder.path() / "abc"), Sha256::hex("abc"));
    EXPECT_THROW(Sha256::hexOfFile(folder.path() / "missing"), std::runtime_error);
}

TEST(SecurityPrimitivesTests, TokensAreLongUrlSafeAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string token = TokenGenerator::secretToken();
        // 43 unpadded base64url characters carry 32 bytes: 256 bits / 6, rounded up, is 43.
        EXPECT_EQ(token.size(), 43u);
        EXPECT_EQ(token.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        seen.insert(token);
        EXPECT_EQ(TokenGenerator::uid().size(), 32u);
    }
    // All 100 tokens were different.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(SecurityPrimitivesTests, Base64UrlRoundTripsEveryLength) {
    for (size_t length = 0; length < 8; ++length) {
        std::string bytes = TokenGenerator::randomBytes(length);
        EXPECT_EQ(TokenGenerator::fromBase64Url(TokenGenerator::base64Url(bytes)), bytes);
    }
    // 0xfb 0xff splits into the 6-bit groups 62, 63 and 60 (the last filled out with two zero
    // bits), which are -, _ and 8, with no = padding.
    EXPECT_EQ(TokenGenerator::base64Url("\xfb\xff"), "-_8");
    // + belongs only to standard base64, so decoding fails here.
    EXPECT_FALSE(TokenGenerator::fromBase64Url("ab+c"));
}

TEST(SecurityPrimitivesTests, PasswordHashesVerifyOnlyTheirPassword) {
    std::string stored = PasswordHasher::hash("correct horse", 1000);
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u);
    EXPECT_TRUE(PasswordHasher::verify("correct horse", stored));
    EXPECT_FALSE(PasswordHasher::verify("correct horse ", stored));
    EXPECT_FALSE(PasswordHasher::verify("", stored));
    EXPECT_NE(PasswordHasher::hash("correct horse", 1000), stored);  // salted
    // Malformed stores make verify return false rather than throw: nothing at all, no $ fields, a
    // non-number or zero count, another scheme, or a + in the third field.
    for (const char* broken : {"", "plain", "pbkdf2-sha256$x$abc$def", "md5$1000$abc$def",
                               "pbkdf2-sha256$0$abc$def", "pbkdf2-sha256$1000$a+c$def"}) {
        EXPECT_FALSE(PasswordHasher::verify("correct horse", broken)) << broken;
    }
}

}  // namespace
}  // namespace mws
