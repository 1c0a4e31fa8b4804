/*
 * Builds the single main Bundle once, from build-time constants, on first use.
 */
#include "Foundation/Bundle/Bundle.h"

#include "BundleConstants.h"

namespace fnd {

const Bundle& Bundle::main() {
    static const Bundle bundle{kBundleIdentifier, kBundleVersion, kBundleDisplayName};
    return bundle;
}

}  // namespace fnd
