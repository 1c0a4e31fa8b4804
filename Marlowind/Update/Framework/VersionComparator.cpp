/*
 * Compares two version strings by dropping everything from the first '+' and splitting the rest at
 * the first '-' into a release and a pre-release. Releases are compared over their dot-separated
 * parts, digit-only parts by value and text parts bytewise, with missing or empty parts read as 0.
 * The pre-release decides only when the releases tie. Every helper returns -1, 0 or 1.
 */
#include "Marlowind/Update/Framework/VersionComparator.h"

#include <algorithm>
#include <vector>

namespace mw {
namespace {

bool isNumber(std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view withoutLeadingZeros(std::string_view digits) {
    // All zeros, as in "000", leave an empty view, so "0" and "000" compare equal in
    // compareNumbers.
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

// Numbers of any length, compared without converting (no overflow).
int compareNumbers(std::string_view a, std::string_view b) {
    a = withoutLeadingZeros(a);
    b = withoutLeadingZeros(b);
    // With leading zeros gone, more digits means a larger number: "007" against "10" becomes "7"
    // against "10", length 1 below 2, so -1.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return sign(a.compare(b));
}

// One part: numbers numerically, and a number before any text; texts by their bytes.
int compareParts(std::string_view a, std::string_view b) {
    const bool aNumber = isNumber(a);
    const bool bNumber = isNumber(b);
    if (aNumber && bNumber) {
        return compareNumbers(a, b);
    }
    // Exactly one part is a number, and it comes first, so "2" sorts before "rc".
    if (aNumber != bNumber) {
        return aNumber ? -1 : 1;
    }
    return sign(a.compare(b));
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        // With no dot left, npos as the length takes the rest. "1..2" yields "1", "", "2", and an
        // empty text yields one empty part.
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

bool isZero(std::string_view part) {
    return isNumber(part) && withoutLeadingZeros(part).empty();
}

// Release parts: missing and empty parts count as 0.
int compareReleases(std::string_view a, std::string_view b) {
    const auto aParts = split(a);
    const auto bParts = split(b);
    const std::size_t count = std::max(aParts.size(), bParts.size());
    // Padding with "0" lets a shorter release meet a longer one part by part: "1.2" against
    // "1.2.0" compares 0 with 0 at the third part and ties.
    auto partAt = [](const std::vector<std::string_view>& parts, std::size_t i) {
        return i < parts.size() && !parts[i].empty() ? parts[i] : std::string_view("0");
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view aPart = partAt(aParts, i);
        const std::string_view bPart = partAt(bParts, i);
        if (isZero(aPart) && isZero(bPart)) {
            continue;
        }
        if (const int order = compareParts(aPart, bPart); order != 0) {
            return order;
        }
    }
    return 0;
}

// Pre-release parts: a shorter list that matches the start of a longer one comes first.
int comparePreReleases(std::string_view a, std::string_view b) {
    const auto aParts = split(a);
    const auto bParts = split(b);
    const std::size_t count = std::min(aParts.size(), bParts.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (const int order = compareParts(aParts[i], bParts[i]); order != 0) {
            return order;
        }
    }
    // All shared parts tie, so the shorter list comes first: "beta" before "beta.1".
    return aParts.size() == bParts.size() ? 0 : (aParts.size() < bParts.size() ? -1 : 1);
}

struct Version {
    std::string_view release;
    std::string_view preRelease;
    bool hasPreRelease = false;
};

Version parse(std::string_view text) {
    // Build metadata is cut first, so a '-' after '+' never starts a pre-release. Later dashes
    // stay in the pre-release: "1.0-rc-1" gives release "1.0" and pre-release "rc-1".
    text = text.substr(0, text.find('+'));
    Version version;
    const std::size_t dash = text.find('-');
    version.release = text.substr(0, dash);
    if (dash != std::string_view::npos) {
        version.preRelease = text.substr(dash + 1);
        version.hasPreRelease = true;
    }
    return version;
}

}  // namespace

int VersionComparator::compare(std::string_view a, std::string_view b) {
    const Version aVersion = parse(a);
    const Version bVersion = parse(b);
    if (const int order = compareReleases(aVersion.release, bVersion.release); order != 0) {
        return order;
    }
    // Reached only after the releases tie, so "1.5-beta" is still newer than "1.4.4".
    if (aVersion.hasPreRelease != bVersion.hasPreRelease) {
        return aVersion.hasPreRelease ? -1 : 1;
    }
    return comparePreReleases(aVersion.preRelease, bVersion.preRelease);
}

}  // namespace mw
