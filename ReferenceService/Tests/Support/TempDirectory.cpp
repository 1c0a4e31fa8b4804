/*
 * Creates a uniquely named directory under the system temporary folder and removes it and its
 * contents on destruction.
 */
#include "ReferenceService/Tests/Support/TempDirectory.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace mws::test {

TempDirectory::TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mws-test-XXXXXX").string();
    // mkdtemp rewrites the six X's in place, so pattern then holds the created name.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace mws::test
