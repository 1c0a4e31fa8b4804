/*
 * Parses a Content-Range header strictly. The "bytes " prefix must match exactly, and the total
 * after the slash must be bare decimal digits. The part before the slash is either "*" or two
 * decimals joined by a dash, with the first not above the last.
 */
#include "ReferenceService/Core/Upload/ContentRange.h"

#include <charconv>

namespace mws {
namespace {

// Parses the whole of `text` as a decimal number without sign, up to 2^63.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
    // More than 19 digits is refused before from_chars runs; from_chars itself refuses a value too
    // large for 64 bits.
    if (text.empty() || text.size() > 19) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check makes "12x" or "1 " fail instead of yielding 12.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<ContentRange> ContentRange::parse(std::string_view header) {
    constexpr std::string_view unit = "bytes ";
    if (header.substr(0, unit.size()) != unit) {
        return std::nullopt;
    }
    std::string_view rest = header.substr(unit.size());
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> total = parseNumber(rest.substr(slash + 1));
    if (!total) {
        return std::nullopt;
    }
    std::string_view spanText = rest.substr(0, slash);
    if (spanText == "*") {
        return ContentRange{std::nullopt, *total};
    }
    // Example: "bytes 0-99/200" splits at the first dash into 0 and 99, a 100-byte span, while
    // "bytes 5-4/9" fails the order check below.
    size_t dash = spanText.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> first = parseNumber(spanText.substr(0, dash));
    std::optional<std::uint64_t> last = parseNumber(spanText.substr(dash + 1));
    if (!first || !last || *first > *last) {
        return std::nullopt;
    }
    return ContentRange{Span{*first, *last}, *total};
}

}  // namespace mws
