#pragma once

#include <string>
#include <string_view>

namespace rrc {

// Joins text pieces into one string. Used instead of chains of operator+ that start with a
// literal, which GCC 12 at -O3 wrongly reports as overlapping copies (-Wrestrict).
//
// THREADING CONTRACT: stateless; callable from any thread.
inline std::string joinedText(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

}  // namespace rrc
