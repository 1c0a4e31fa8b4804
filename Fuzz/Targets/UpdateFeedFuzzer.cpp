// The update feed reader and the version order on any bytes. The reader never crashes and
// keeps only items that can be downloaded (an https address, a signature, a version). The
// bytes, split at newlines into three versions, are ordered totally: every version equals
// itself, swapping the sides swaps the answer, and a <= b <= c means a <= c.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Marlowind/Update/Framework/AppcastParser.h"
#include "Marlowind/Update/Framework/VersionComparator.h"

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

void checkFeed(std::string_view text) {
    const mw::AppcastParser::Result feed = mw::AppcastParser::parse(text);
    for (const mw::AppcastItem& item : feed.items) {
        if (item.fileUrl.rfind("https://", 0) != 0 || item.edSignature.empty() ||
            item.versionString.empty()) {
            __builtin_trap();
        }
    }
    static_cast<void>(mw::AppcastParser::parseDate(text));
}

void checkVersionOrder(std::string_view rest) {
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const std::size_t end = rest.find('\n');
        part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    using mw::VersionComparator;
    for (const std::string_view& part : parts) {
        if (VersionComparator::compare(part, part) != 0) {
            __builtin_trap();
        }
    }
    const int ab = sign(VersionComparator::compare(parts[0], parts[1]));
    const int bc = sign(VersionComparator::compare(parts[1], parts[2]));
    const int ac = sign(VersionComparator::compare(parts[0], parts[2]));
    if (ab != -sign(VersionComparator::compare(parts[1], parts[0]))) {
        __builtin_trap();
    }
    if ((ab <= 0 && bc <= 0 && ac > 0) || (ab >= 0 && bc >= 0 && ac < 0)) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkFeed(text);
    checkVersionOrder(text);
    return 0;
}
