/*
 * Turns a read attribute value into the text written to the input-event log. One visitor branch
 * per variant alternative picks the wording, and two helpers share the number and pair formats. A
 * number prints as bare digits when it is whole, and otherwise in a short general notation.
 */
#include "RadidudaRozCaptureLib/Accessibility/AXAttributeValue.h"

#include "RadidudaRozCaptureLib/Accessibility/AXUIElement.h"
#include "RadidudaRozCaptureLib/Accessibility/JoinedText.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

namespace rrc {

namespace {

std::string printedNumber(double number) {
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
        return std::to_string(static_cast<std::int64_t>(number));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", number);
    return text;
}

// For example, x 1 and y 2.5 give "(x 1, y 2.5)".
std::string printedPair(const char* a, double x, const char* b, double y) {
    return joinedText({"(", a, " ", printedNumber(x), ", ", b, " ", printedNumber(y), ")"});
}

}  // namespace

// The branches must cover every alternative of AXAttributeValue, because the final else assumes
// the only remaining one is the element list.
std::string printedAttributeValue(const AXAttributeValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return "";
            } else if constexpr (std::is_same_v<V, bool>) {
                return v ? "1" : "0";
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<V, double>) {
                return printedNumber(v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, fnd::Point>) {
                return printedPair("x", v.x, "y", v.y);
            } else if constexpr (std::is_same_v<V, fnd::Size>) {
                return printedPair("w", v.width, "h", v.height);
            } else if constexpr (std::is_same_v<V, fnd::Rect>) {
                // A rectangle is two pairs with nothing between them, e.g. "(x 0, y 0)(w 10, h
                // 5)".
                return printedPair("x", v.origin.x, "y", v.origin.y) +
                       printedPair("w", v.size.width, "h", v.size.height);
            } else if constexpr (std::is_same_v<V, AXRange>) {
                // Location 3 and length 4 print as "{3, 4}".
                std::string text("{");
                text.append(std::to_string(v.location)).append(", ");
                return text.append(std::to_string(v.length)).append("}");
            } else if constexpr (std::is_same_v<V, AXError>) {
                return std::string("AXError.").append(axErrorName(v));
            } else if constexpr (std::is_same_v<V, AXUIElementRef>) {
                // A null element prints as an empty string, the same as a null value.
                if (!v) {
                    return "";
                }
                std::string text("<");
                return text.append(v->shortDescription()).append(">");
            } else {
                // Only the element list reaches here. It prints its count, e.g. "(2 elements)",
                // and not its members.
                std::string text("(");
                return text.append(std::to_string(v.size())).append(" elements)");
            }
        },
        value);
}

}  // namespace rrc
