/*
 * Parses an update feed: an RSS document whose channel items carry release data in elements and
 * enclosure attributes under the application's namespace. parse caps the size, loads the XML,
 * finds rss/channel, resolves the namespace prefix once, and keeps each item readItem accepts,
 * skipping the rest without an error. parseDate reads RFC 822 style pubDate values with small
 * readers that consume a string_view as they go and fail at the first mismatch.
 */
#include "Marlowind/Update/Framework/AppcastParser.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cstring>

namespace mw {
namespace {

// 4 MiB, that is 4,194,304 bytes; a larger document is refused before any parsing.
constexpr std::size_t kMaximumFeedBytes = 4u * 1024u * 1024u;

// The prefix the document binds our namespace to ("mw" when it binds none).
std::string ourPrefix(const pugi::xml_node& root) {
    // Walks from the channel up through its ancestors, so a binding declared on channel or rss is
    // found. The first xmlns: attribute with our namespace wins, and "xmlns:mw" yields "mw".
    for (pugi::xml_node node = root; node; node = node.parent()) {
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            const std::string name = attribute.name();
            if (name.rfind("xmlns:", 0) == 0 &&
                std::strcmp(attribute.value(), AppcastParser::kNamespace) == 0) {
                return name.substr(6);
            }
        }
    }
    return "mw";
}

std::optional<std::string> textOf(const pugi::xml_node& node) {
    if (!node) {
        return std::nullopt;
    }
    // Surrounding spaces, tabs and line breaks are trimmed, so "  1.2\n" gives "1.2", and text
    // made only of whitespace counts as absent.
    std::string text = node.text().as_string();
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> parseLength(const char* text) {
    std::uint64_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    // The whole string must be digits that fit in 64 bits: "123" gives 123, while "", "12a", a
    // sign, or an overflow give nullopt.
    if (error != std::errc() || at != end || text == end) {
        return std::nullopt;
    }
    return value;
}

bool isWebAddress(const std::string& address, bool httpAllowed) {
    // Release notes may use http, but archives are checked with httpAllowed false, so they must be
    // https.
    return address.rfind("https://", 0) == 0 || (httpAllowed && address.rfind("http://", 0) == 0);
}

std::optional<AppcastItem> readItem(const pugi::xml_node& item, const std::string& prefix) {
    const std::string p = prefix + ":";
    const pugi::xml_node enclosure = item.child("enclosure");
    AppcastItem result;
    // The version comes from the namespaced element first, otherwise from the enclosure attribute;
    // an empty attribute counts as absent.
    std::optional<std::string> version = textOf(item.child((p + "version").c_str()));
    if (!version) {
        const char* attribute = enclosure.attribute((p + "version").c_str()).as_string();
        if (*attribute != '\0') {
            version = attribute;
        }
    }
    if (!version || !enclosure) {
        return std::nullopt;
    }
    result.versionString = *version;
    result.displayVersionString = textOf(item.child((p + "shortVersionString").c_str()));
    result.title = textOf(item.child("title"));
    // An item is critical if the element is present at all, whatever its content.
    result.isCritical = static_cast<bool>(item.child((p + "criticalUpdate").c_str()));
    result.minimumSystemVersion = textOf(item.child((p + "minimumSystemVersion").c_str()));
    result.releaseNotesUrl = textOf(item.child((p + "releaseNotesLink").c_str()));
    if (result.releaseNotesUrl && !isWebAddress(*result.releaseNotesUrl, true)) {
        result.releaseNotesUrl.reset();
    }
    if (const auto date = textOf(item.child("pubDate"))) {
        result.date = AppcastParser::parseDate(*date);
    }
    result.fileUrl = enclosure.attribute("url").as_string();
    result.edSignature = enclosure.attribute((p + "edSignature").c_str()).as_string();
    // An item without an https archive address or a signature is dropped. The length stays
    // optional and is absent when it fails to parse.
    if (!isWebAddress(result.fileUrl, false) || result.edSignature.empty()) {
        return std::nullopt;
    }
    result.contentLength = parseLength(enclosure.attribute("length").as_string());
    return result;
}

// Reads exactly `digits` decimal digits. The text advances only on success, so a caller can stop
// on a failure with the position unchanged.
bool readNumber(std::string_view& text, int digits, int& value) {
    if (text.size() < static_cast<std::size_t>(digits)) {
        return false;
    }
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    text.remove_prefix(static_cast<std::size_t>(digits));
    return true;
}

bool readLiteral(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

std::optional<int> monthNumber(std::string_view name) {
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (name == kMonths[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return std::nullopt;
}

// Named zones are offset 0; otherwise a sign and four digits: "+0130" gives 90 and "-0800" gives
// -480.
std::optional<int> zoneOffsetMinutes(std::string_view zone) {
    if (zone == "GMT" || zone == "UT" || zone == "UTC" || zone == "Z") {
        return 0;
    }
    if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-')) {
        return std::nullopt;
    }
    const int direction = zone[0] == '-' ? -1 : 1;
    zone.remove_prefix(1);
    int hours = 0;
    int minutes = 0;
    if (!readNumber(zone, 2, hours) || !readNumber(zone, 2, minutes) || minutes > 59) {
        return std::nullopt;
    }
    return direction * (hours * 60 + minutes);
}

}  // namespace

AppcastParser::Result AppcastParser::parse(std::string_view document) {
    Result result;
    if (document.size() > kMaximumFeedBytes) {
        result.error = "the feed is larger than allowed";
        return result;
    }
    pugi::xml_document xml;
    // Default parsing: no DOCTYPE processing beyond skipping it, no entity expansion besides
    // the predefined ones.
    const pugi::xml_parse_result parsed = xml.load_buffer(document.data(), document.size());
    if (!parsed) {
        result.error = std::string("the feed is not valid XML: ") + parsed.description();
        return result;
    }
    const pugi::xml_node channel = xml.child("rss").child("channel");
    if (!channel) {
        result.error = "the feed has no rss channel";
        return result;
    }
    const std::string prefix = ourPrefix(channel);
    for (const pugi::xml_node& item : channel.children("item")) {
        if (auto read = readItem(item, prefix)) {
            result.items.push_back(std::move(*read));
        }
    }
    return result;
}

std::optional<std::chrono::system_clock::time_point> AppcastParser::parseDate(
    std::string_view text) {
    // Any weekday name up to the comma is skipped without being checked.
    if (const auto comma = text.find(','); comma != std::string_view::npos) {
        text.remove_prefix(comma + 1);
    }
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The day may have one or two digits: "5 Jan" reads one, and "05 Jan" or "15 Jan" read two,
    // decided by whether the second character is a space.
    const bool twoDigitDay = text.size() > 1 && text[1] != ' ';
    // At least four characters must remain so the three-letter month can be cut before it is
    // checked.
    if (!readNumber(text, twoDigitDay ? 2 : 1, day) || !readLiteral(text, ' ') || text.size() < 4) {
        return std::nullopt;
    }
    const std::optional<int> month = monthNumber(text.substr(0, 3));
    text.remove_prefix(3);
    if (!month || !readLiteral(text, ' ') || !readNumber(text, 4, year) ||
        !readLiteral(text, ' ') || !readNumber(text, 2, hour) || !readLiteral(text, ':') ||
        !readNumber(text, 2, minute) || !readLiteral(text, ':') || !readNumber(text, 2, second) ||
        !readLiteral(text, ' ')) {
        return std::nullopt;
    }
    // Whatever follows the space after the seconds must be the whole zone; any trailing text makes
    // it invalid.
    const std::optional<int> offset = zoneOffsetMinutes(text);
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // The system clock counts nanoseconds in 64 bits: it ends in 2262.
    if (!offset || !date.ok() || year < 1970 || year > 2200 || hour > 23 || minute > 59 ||
        second > 60) {
        return std::nullopt;
    }
    const auto local = std::chrono::sys_days(date) + std::chrono::hours(hour) +
                       std::chrono::minutes(minute) + std::chrono::seconds(second);
    // Subtracting the offset turns local time into UTC: 12:00:00 +0130 becomes 10:30:00 UTC.
    return std::chrono::system_clock::time_point(local - std::chrono::minutes(*offset));
}

}  // namespace mw
