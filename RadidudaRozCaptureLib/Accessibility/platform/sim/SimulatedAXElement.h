#pragma once

#include "Foundation/Geometry/Rect.h"
#include "RadidudaRozCaptureLib/Accessibility/AXUIElement.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rrc {

// A node of the simulated accessibility tree: scripted attributes, scripted failures and
// children. "AXChildren" lists the children unless it is scripted otherwise; an attribute that
// was never set reads as noValue.
//
// THREADING CONTRACT: built by the test, then read on one thread at a time.
class SimulatedAXElement final : public AXUIElement,
                                 public std::enable_shared_from_this<SimulatedAXElement> {
public:
    // `frame`: global top-left-based points, published as "AXPosition" and "AXSize" (leave it
    // absent for an element without them). `hash` 0 picks a fresh one.
    static std::shared_ptr<SimulatedAXElement> make(std::string role,
                                                    std::optional<fnd::Rect> frame = {},
                                                    std::size_t hash = 0);

    SimulatedAXElement& set(const std::string& attribute, AXAttributeValue value);
    SimulatedAXElement& fail(const std::string& attribute, AXError error);
    SimulatedAXElement& remove(const std::string& attribute);
    std::shared_ptr<SimulatedAXElement> addChild(std::shared_ptr<SimulatedAXElement> child);

    const std::vector<std::shared_ptr<SimulatedAXElement>>& children() const { return children_; }
    std::optional<fnd::Rect> frame() const;
    // How often an attribute was read, to check what a search visited.
    int readCount(const std::string& attribute) const;

    AXCopyResult copyAttributeValue(std::string_view attribute) const override;
    std::size_t hashValue() const override { return hash_; }
    std::string shortDescription() const override;

private:
    SimulatedAXElement(std::size_t hash) : hash_(hash) {}

    std::size_t hash_;
    std::map<std::string, AXCopyResult, std::less<>> attributes_;
    std::vector<std::shared_ptr<SimulatedAXElement>> children_;
    mutable std::map<std::string, int, std::less<>> reads_;
};

}  // namespace rrc
