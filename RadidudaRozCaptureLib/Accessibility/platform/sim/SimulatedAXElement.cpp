/*
 * Implements the scripted accessibility node. attributes_ maps each attribute name to the exact
 * AXCopyResult it will return, and set, fail and remove edit that map. copyAttributeValue serves
 * from the map, falls back to the child list for "AXChildren", and otherwise reports noValue.
 * Every read is tallied in reads_ so tests can see what a search touched.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/sim/SimulatedAXElement.h"

#include <atomic>

namespace rrc {

namespace {

// The counter is shared by all elements. The post-increment returns the old value, so hashes run
// 1000, 1001, and so on, and the atomic keeps concurrent make calls apart.
std::size_t nextHash() {
    static std::atomic<std::size_t> counter{1000};
    return counter++;
}

}  // namespace

std::shared_ptr<SimulatedAXElement> SimulatedAXElement::make(std::string role,
                                                             std::optional<fnd::Rect> frame,
                                                             std::size_t hash) {
    // Uses new rather than make_shared, because make_shared cannot reach the private constructor.
    std::shared_ptr<SimulatedAXElement> element(
        new SimulatedAXElement(hash == 0 ? nextHash() : hash));
    element->set("AXRole", std::move(role));
    if (frame) {
        element->set("AXPosition", frame->origin);
        element->set("AXSize", frame->size);
    }
    return element;
}

SimulatedAXElement& SimulatedAXElement::set(const std::string& attribute, AXAttributeValue value) {
    // Replaces any earlier value or scripted failure for the name.
    attributes_[attribute] = AXCopyResult{AXError::success, std::move(value)};
    return *this;
}

SimulatedAXElement& SimulatedAXElement::fail(const std::string& attribute, AXError error) {
    // The failure is returned as it stands on every read, with an empty value.
    attributes_[attribute] = AXCopyResult{error, {}};
    return *this;
}

SimulatedAXElement& SimulatedAXElement::remove(const std::string& attribute) {
    // Afterwards the attribute reads noValue, or the child list in the case of "AXChildren".
    attributes_.erase(attribute);
    return *this;
}

std::shared_ptr<SimulatedAXElement> SimulatedAXElement::addChild(
    std::shared_ptr<SimulatedAXElement> child) {
    children_.push_back(child);
    // Returns the child so that nested trees can be built in one expression.
    return child;
}

std::optional<fnd::Rect> SimulatedAXElement::frame() const {
    const auto position = attributes_.find("AXPosition");
    const auto size = attributes_.find("AXSize");
    // Both attributes must be present and hold a Point and a Size; a failed value or one of
    // another type gives nullopt.
    if (position == attributes_.end() || size == attributes_.end()) {
        return std::nullopt;
    }
    const auto* origin = std::get_if<fnd::Point>(&position->second.value);
    const auto* extent = std::get_if<fnd::Size>(&size->second.value);
    if (origin == nullptr || extent == nullptr) {
        return std::nullopt;
    }
    return fnd::Rect(*origin, *extent);
}

int SimulatedAXElement::readCount(const std::string& attribute) const {
    const auto it = reads_.find(attribute);
    return it == reads_.end() ? 0 : it->second;
}

AXCopyResult SimulatedAXElement::copyAttributeValue(std::string_view attribute) const {
    // Counted before the lookup, so failed and missing reads count too; reads_ is mutable so this
    // const method can count.
    ++reads_[std::string(attribute)];
    if (const auto it = attributes_.find(attribute); it != attributes_.end()) {
        // A scripted entry wins, so set or fail on "AXChildren" hides the real children.
        return it->second;
    }
    if (attribute == "AXChildren" && !children_.empty()) {
        return AXCopyResult{AXError::success,
                            std::vector<AXUIElementRef>(children_.begin(), children_.end())};
    }
    return AXCopyResult{AXError::noValue, {}};
}

std::string SimulatedAXElement::shortDescription() const {
    std::string text = "role: ";
    if (const auto it = attributes_.find("AXRole"); it != attributes_.end()) {
        // Reads attributes_ directly, so descriptions leave reads_ untouched; a missing role or
        // title leaves its label empty.
        text += printedAttributeValue(it->second.value);
    }
    text += ", title: ";
    if (const auto it = attributes_.find("AXTitle"); it != attributes_.end()) {
        text += printedAttributeValue(it->second.value);
    }
    // No process stands behind a simulated element, so the pid is always 0.
    return text + ", pid: 0";
}

}  // namespace rrc
