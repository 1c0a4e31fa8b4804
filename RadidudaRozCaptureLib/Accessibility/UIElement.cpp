/*
 * Applies the shared reading rules on top of an element's raw attribute call. attribute() maps the
 * raw result codes to a value, an absent value or an error. The typed readers pass its result
 * through a common converter, except the list reader, which wraps each element itself.
 */
#include "RadidudaRozCaptureLib/Accessibility/UIElement.h"

#include <stdexcept>

namespace rrc {

namespace {

// T is the variant alternative expected and U is the type returned, built from the T. A failure
// keeps its code, an absent value stays absent, and a value of another kind gives illegalArgument.
template <class T, class U = T>
AXResult<std::optional<U>> typed(const AXResult<std::optional<AXAttributeValue>>& raw) {
    if (!raw) {
        return AXResult<std::optional<U>>::failure(raw.error());
    }
    if (!raw->has_value()) {
        return std::optional<U>();
    }
    if (const T* value = std::get_if<T>(&**raw)) {
        return std::optional<U>(U(*value));
    }
    return AXResult<std::optional<U>>::failure(AXError::illegalArgument);
}

}  // namespace

UIElement::UIElement(AXUIElementRef element) : element_(std::move(element)) {
    // Rejecting null here lets every member dereference element_ without a check.
    if (!element_) {
        throw std::invalid_argument("UIElement needs an element");
    }
}

AXResult<std::optional<AXAttributeValue>> UIElement::attribute(std::string_view name) const {
    AXCopyResult result = element_->copyAttributeValue(name);
    // noValue and attributeUnsupported both mean "absent"; any other failure keeps its code.
    switch (result.error) {
        case AXError::success:
            return std::optional<AXAttributeValue>(std::move(result.value));
        case AXError::noValue:
        case AXError::attributeUnsupported:
            return std::optional<AXAttributeValue>();
        default:
            return AXResult<std::optional<AXAttributeValue>>::failure(result.error);
    }
}

AXResult<std::optional<fnd::Point>> UIElement::pointAttribute(std::string_view name) const {
    return typed<fnd::Point>(attribute(name));
}

AXResult<std::optional<fnd::Size>> UIElement::sizeAttribute(std::string_view name) const {
    return typed<fnd::Size>(attribute(name));
}

AXResult<std::optional<UIElement>> UIElement::elementAttribute(std::string_view name) const {
    const auto raw = attribute(name);
    // A null element reference counts as absent. Handing it to typed would construct a UIElement
    // from null, and that constructor throws.
    if (raw && raw->has_value()) {
        const auto* element = std::get_if<AXUIElementRef>(&**raw);
        if (element != nullptr && *element == nullptr) {
            return std::optional<UIElement>();
        }
    }
    return typed<AXUIElementRef, UIElement>(raw);
}

// Does not use typed, because every entry of the list needs its own wrapper.
AXResult<std::optional<std::vector<UIElement>>> UIElement::arrayAttribute(
    std::string_view name) const {
    const auto raw = attribute(name);
    if (!raw) {
        return AXResult<std::optional<std::vector<UIElement>>>::failure(raw.error());
    }
    if (!raw->has_value()) {
        return std::optional<std::vector<UIElement>>();
    }
    const auto* list = std::get_if<std::vector<AXUIElementRef>>(&**raw);
    if (list == nullptr) {
        return AXResult<std::optional<std::vector<UIElement>>>::failure(AXError::illegalArgument);
    }
    std::vector<UIElement> elements;
    for (const AXUIElementRef& element : *list) {
        // One null entry fails the whole list with illegalArgument rather than throwing from the
        // constructor. An empty list gives a present, empty vector.
        if (!element) {
            return AXResult<std::optional<std::vector<UIElement>>>::failure(
                AXError::illegalArgument);
        }
        elements.emplace_back(element);
    }
    return std::optional<std::vector<UIElement>>(std::move(elements));
}

}  // namespace rrc
