/*
 * Finds the first exact text name="FIELD" value=" in the page and returns everything up to the
 * next double quote, undecoded; a field whose attributes are ordered or quoted differently yields
 * none.
 */
#include "Tests/Support/FormToken.h"

namespace testsupport {

std::optional<std::string> formToken(std::string_view page, std::string_view fieldName) {
    const std::string marker = "name=\"" + std::string(fieldName) + "\" value=\"";
    const auto at = page.find(marker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const auto start = at + marker.size();
    const auto end = page.find('"', start);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(page.substr(start, end - start));
}

}  // namespace testsupport
