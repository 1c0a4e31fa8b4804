#include "RadidudaRozCaptureLib/Diagnostics/PrintedValue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace rrc {

namespace {

constexpr double kExponentFormFrom = 9007199254740992.0;  // 2^53
constexpr double kExponentFormBelow = 1e-4;

std::string toChars(double value, std::chars_format format) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string printedDouble(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    const double magnitude = std::fabs(value);
    if (magnitude != 0.0 && (magnitude >= kExponentFormFrom || magnitude < kExponentFormBelow)) {
        return toChars(value, std::chars_format::scientific);
    }
    std::string text = toChars(value, std::chars_format::fixed);
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string printedOptional(const std::optional<std::int64_t>& value) {
    return value ? "Optional(" + std::to_string(*value) + ")" : "nil";
}

std::string printedString(const std::string& value) {
    std::string text = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "\"";
}

std::string printedOptionalString(const std::optional<std::string>& value) {
    return value ? "Optional(" + printedString(*value) + ")" : "nil";
}

std::string printedOptionalError(const std::optional<std::string>& description) {
    return description ? "Optional(" + *description + ")" : "nil";
}

std::string printedFileUrl(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : absolutePath) {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep =
            std::isalnum(byte) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

}  // namespace rrc
