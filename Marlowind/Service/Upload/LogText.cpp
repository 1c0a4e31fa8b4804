/*
 * Formats values for log lines: a quoted list of names, a double in its shortest form, and an
 * upload address with its last path segment, query and fragment cut off.
 */
#include "Marlowind/Service/Upload/LogText.h"

#include <array>
#include <charconv>

namespace mw {

std::string describeStringList(const std::vector<std::string>& names) {
    std::string text = "[";
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (index > 0) {
            text += ", ";
        }
        // Each name is quoted, and any quote or backslash inside it gets a backslash in front.
        text += '"';
        for (const char character : names[index]) {
            if (character == '"' || character == '\\') {
                text += '\\';
            }
            text += character;
        }
        text += '"';
    }
    text += "]";
    return text;
}

std::string describeDouble(double value) {
    std::array<char, 64> buffer{};
    // to_chars without a format gives the shortest text that reads back to the same value, so 0.25
    // stays "0.25" but 1.0 gives "1" and gets ".0" appended. Text with an exponent, inf or nan
    // already holds an e, n or i and is left as it is.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    if (text.find_first_of(".eni") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string redactedUploadAddress(const std::string& address) {
    std::string text = address.substr(0, address.find_first_of("?#"));
    const std::size_t schemeEnd = text.find("://");
    const std::size_t pathStart =
        text.find('/', schemeEnd == std::string::npos ? 0 : schemeEnd + 3);
    if (pathStart == std::string::npos) {
        return text + (text.size() < address.size() ? "…" : "");
    }
    return text.substr(0, text.rfind('/') + 1) + "…";
}

}  // namespace mw
