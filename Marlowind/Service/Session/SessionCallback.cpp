/*
 * Turns the address the service opens on the application's URL scheme into percent-decoded query
 * items, and takes the session identifier from the first address handed over. `queryItems` first
 * requires a scheme: a letter, then only letters, digits, "+", "-" or "." up to the first colon.
 * It also refuses any blank or control byte. It then splits the text between the first "?" and the
 * first "#" on "&", and splits each item at its first "=". `sessionId` runs this on the first
 * address and returns the first "session_id" value; each refusal prints one line on the stream it
 * is given.
 */
#include "Marlowind/Service/Session/SessionCallback.h"

#include <cctype>
#include <ostream>

namespace mw {
namespace {

// Gives the value 0 to 15 of one hex digit in either case, or -1 for anything else; for example
// 'B' is lowered to 'b' and gives 11.
int hexValue(char character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

// Percent-decoding as URL components do it ("+" stays "+"); nullopt for a broken escape.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // Fewer than two characters follow the '%': for "%4" the size is 2 and the index is 0, and
        // 0 + 2 >= 2 refuses it. A '%' at the very end is refused the same way.
        if (index + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[index + 1]);
        const int low = hexValue(text[index + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Two digits make one byte; for example "%41" gives 4 * 16 + 1 = 65.
        decoded += static_cast<char>(high * 16 + low);
        // Skips the two digits; with the loop's own ++index, the next character read is the one
        // after the escape.
        index += 2;
    }
    return decoded;
}

bool hasScheme(std::string_view url) {
    const std::size_t colon = url.find(':');
    // A leading colon would leave an empty scheme, and no colon means the address is not absolute.
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    if (!std::isalpha(static_cast<unsigned char>(url.front()))) {
        return false;
    }
    for (const char character : url.substr(0, colon)) {
        const auto byte = static_cast<unsigned char>(character);
        if (!std::isalnum(byte) && character != '+' && character != '-' && character != '.') {
            return false;
        }
    }
    return true;
}

bool hasBlankOrControl(std::string_view url) {
    for (const char character : url) {
        const auto byte = static_cast<unsigned char>(character);
        // Bytes up to 0x20 cover the space and every C0 control, and 0x7F is DEL; bytes from 0x80
        // up pass, so UTF-8 text in the address is kept.
        if (byte <= 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::vector<SessionCallback::QueryItem>> SessionCallback::queryItems(
    std::string_view url) {
    if (!hasScheme(url) || hasBlankOrControl(url)) {
        return std::nullopt;
    }
    const std::size_t question = url.find('?');
    if (question == std::string_view::npos) {
        return std::nullopt;  // an address without a query has no query items at all
    }
    std::vector<QueryItem> items;
    std::string_view query = url.substr(question + 1);
    // The query ends at the first '#'; the fragment never yields items.
    query = query.substr(0, query.find('#'));
    // An address ending in "?" leaves the query empty and returns an empty list rather than
    // nullopt, so `sessionId` then reports "session id missing".
    while (!query.empty()) {
        const std::size_t ampersand = query.find('&');
        // With no '&' left, substr with npos takes the rest. "a&&b" yields an item with an empty
        // name between the two ampersands.
        const std::string_view item = query.substr(0, ampersand);
        const std::size_t equals = item.find('=');
        const auto name = percentDecoded(item.substr(0, equals));
        if (!name) {
            return std::nullopt;
        }
        // An item without "=" keeps a nullopt value, while "a=" gives an empty string, so the two
        // stay distinct.
        QueryItem decoded{*name, std::nullopt};
        if (equals != std::string_view::npos) {
            decoded.value = percentDecoded(item.substr(equals + 1));
            if (!decoded.value) {
                return std::nullopt;
            }
        }
        items.push_back(std::move(decoded));
        if (ampersand == std::string_view::npos) {
            break;
        }
        query.remove_prefix(ampersand + 1);
    }
    return items;
}

std::optional<std::string> SessionCallback::sessionId(const std::vector<std::string>& urls,
                                                      std::ostream& standardOutput) {
    // With no address at all, nothing is printed.
    if (urls.empty()) {
        return std::nullopt;
    }
    const auto items = queryItems(urls.front());
    if (!items) {
        standardOutput << "Invalid URL or session id missing" << std::endl;
        return std::nullopt;
    }
    // Only the first "session_id" item decides: if it has no "=", the loop stops and the
    // identifier counts as missing, even when a later item carries a value.
    for (const QueryItem& item : *items) {
        if (item.name == "session_id") {
            if (!item.value) {
                break;
            }
            return item.value;
        }
    }
    standardOutput << "session id missing" << std::endl;
    return std::nullopt;
}

}  // namespace mw
