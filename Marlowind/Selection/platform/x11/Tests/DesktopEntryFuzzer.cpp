// libFuzzer target for the desktop-entry parser (desktop files are written by any package).
// Build: clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -I. \
//   Marlowind/Selection/platform/x11/DesktopEntryIndex.cpp \
//   Marlowind/Selection/platform/x11/Tests/DesktopEntryFuzzer.cpp -o desktop-entry-fuzzer

#include "Marlowind/Selection/platform/x11/DesktopEntryIndex.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entry =
        mw::DesktopEntryIndex::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (entry && entry->name.empty()) {
        __builtin_trap();  // an entry always has a name
    }
    return 0;
}
