#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AXUIElement.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiScreenGeometry.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiSession.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/GObjectRef.h"

#include <atspi/atspi.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rrc {

// The id an element is written with: a hash of its identity on the bus (the application's bus
// name and the object's path), the same for the same object during the application's run. It
// is kept within 53 bits so that JSON readers that hold numbers as doubles read it exactly.
std::size_t atSpiElementId(std::string_view busName, std::string_view objectPath);

// What a password field's value reads as: one bullet (U+2022) per character.
std::string maskedText(int characterCount);

// One element of another application, read through libatspi. The attributes:
// - "AXRole": the role word (AtSpiRoleTable);
// - "AXTitle": the accessible name; "AXDescription": the accessible description;
// - "AXValue": a check box's or toggle's state (1, 0, or 2 when mixed), a range's current value
//   for sliders, spin buttons, progress and scroll bars, otherwise the text of the text
//   interface (at most 4096 characters; a password field's masked), otherwise the current value of
//   the value interface; no value for anything else;
// - "AXPosition", "AXSize": the screen extents in accessibility points (one call for both);
// - "AXChildren": the children (at most 256), "AXParent".
// Every value is read once and kept for the element's life, which is one input event: the
// tracker makes fresh elements for each event, so nothing stale is ever written.
//
// THREADING CONTRACT: as AtSpiSession (one thread at a time); may be dropped on any thread
// that does not run libatspi at the same time.
class AtSpiElement final : public AXUIElement {
public:
    // `geometry` turns the element's screen extents into accessibility points.
    AtSpiElement(std::shared_ptr<AtSpiSession> session, GObjectRef<AtspiAccessible> accessible,
                 AtSpiScreenGeometry geometry);

    AXCopyResult copyAttributeValue(std::string_view attribute) const override;
    std::size_t hashValue() const override;
    std::string shortDescription() const override;

    AtspiAccessible* accessible() const { return accessible_.get(); }

private:
    template <class T>
    struct Read {
        AXError error = AXError::success;
        T value{};
    };

    AXCopyResult read(std::string_view attribute) const;
    AXCopyResult readRole() const;
    AXCopyResult readString(gchar* (*getter)(AtspiAccessible*, GError**)) const;
    AXCopyResult readValue() const;
    AXCopyResult readTextContent() const;
    AXCopyResult readSubrole() const;
    AXCopyResult readRangeValue() const;
    AXCopyResult readExtentsPart(bool position) const;
    AXCopyResult readChildren() const;
    AXCopyResult readParent() const;

    const Read<AtspiRole>& atSpiRole() const;
    const Read<GObjectRef<AtspiStateSet>>& states() const;
    const Read<std::vector<std::string>>& interfaces() const;
    bool hasInterface(std::string_view name) const;
    AXUIElementRef wrap(AtspiAccessible* adopted) const;

    std::shared_ptr<AtSpiSession> session_;
    GObjectRef<AtspiAccessible> accessible_;
    AtSpiScreenGeometry geometry_;
    mutable std::map<std::string, AXCopyResult, std::less<>> values_;
    mutable std::optional<Read<AtspiRole>> role_;
    mutable std::optional<Read<GObjectRef<AtspiStateSet>>> states_;
    mutable std::optional<Read<std::vector<std::string>>> interfaces_;
    mutable std::optional<Read<AtspiRect>> extents_;
};

}  // namespace rrc
