#pragma once

#include <cctype>
#include <string>

namespace mw::test {

// A readable test-name suffix for a parameterised case: letters and digits kept, everything
// else turned into '_', prefixed with the case's index so that names stay unique.
inline std::string caseName(std::size_t index, const std::string& description) {
    std::string name = std::to_string(index) + "_";
    for (const char character : description) {
        name += std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
    }
    return name;
}

}  // namespace mw::test
