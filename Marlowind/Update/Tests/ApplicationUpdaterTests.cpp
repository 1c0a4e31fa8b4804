// The key the application checks updates with: the one built in, and in test builds the one
// the environment names instead.

#include <gtest/gtest.h>

#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"
#include "Marlowind/Update/ApplicationUpdater.h"

namespace mw {
namespace {

TEST(ApplicationUpdaterTest, ChecksWithTheBuiltInKeyUnlessATestBuildIsGivenAnother) {
    test::ScopedEnvironment environment;
    environment.set("MW_UPDATE_PUBLIC_KEY", std::nullopt);
    EXPECT_EQ(ApplicationUpdater::publicKey(),
              Ed25519::decodePublicKey("7RXSNSBySU8Bo+HyDv+ZSpuYjIZnF75Iw6GXGerAryk="));

    const Ed25519::KeyPair other = Ed25519::generateKeyPair();
    environment.set("MW_UPDATE_PUBLIC_KEY", other.publicKeyBase64);
    EXPECT_EQ(ApplicationUpdater::publicKey(), Ed25519::decodePublicKey(other.publicKeyBase64));
    environment.set("MW_UPDATE_PUBLIC_KEY", "not a key");
    EXPECT_FALSE(ApplicationUpdater::publicKey().has_value())
        << "a bad key is no key: nothing can be installed";
}

}  // namespace
}  // namespace mw
