#include "Foundation/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Checks the main bundle's metadata: an identifier of at least three dot-separated lowercase
// parts, a version of three numbers, and a fixed display name.
TEST(Bundle, IdentifierIsReverseDnsAndVersionIsSemantic) {
    const auto& bundle = fnd::Bundle::main();
    EXPECT_TRUE(std::regex_match(std::string(bundle.identifier),
                                 std::regex(R"([a-z0-9]+(\.[a-z0-9-]+){2,})")));
    EXPECT_TRUE(std::regex_match(std::string(bundle.version), std::regex(R"(\d+\.\d+\.\d+)")));
    EXPECT_EQ(bundle.displayName, "Marlowind");
}

}  // namespace
