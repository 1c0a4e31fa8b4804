/*
 * Tests the error wording, UIElement's reading rules and the simulated desktop's position lookups.
 * Elements come from the simulated backend, which sets or fails attributes per name. Each test
 * then reads them through UIElement or SimulatedAccessibility and compares codes, printed values
 * and hashes.
 */
#include "RadidudaRozCaptureLib/Accessibility/UIElement.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/sim/SimulatedAccessibility.h"

#include <gtest/gtest.h>

namespace rrc {
namespace {

// Covers the five fixed sentences and the fallback for listed codes without a sentence. The
// fallback cases include success (0) and a code outside the table (-1).
TEST(AXErrorTest, DescriptionsByCode) {
    const std::pair<int, std::string> cases[] = {
        {-25200, "A system error occurred while accessing the specified AXUIElementRef."},
        {-25201, "One or more of the arguments is not valid."},
        {-25202, "The AXUIElementRef is not a valid AXUIElementRef."},
        {-25205, "The attribute is not supported by the AXUIElementRef."},
        {-25208, "The function or method is not implemented for the AXUIElementRef."},
        {-25204, "Error: An unknown error occurred with raw value: AXError.CannotComplete."},
        {-25212, "Error: An unknown error occurred with raw value: AXError.NoValue."},
        {-25211, "Error: An unknown error occurred with raw value: AXError.APIDisabled."},
        {0, "Error: An unknown error occurred with raw value: AXError.Success."},
        {-1, "Error: An unknown error occurred with raw value: AXError.<Unknown>."},
    };
    // Streaming the code into the failure message identifies which case failed.
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(axErrorDescription(code), text) << code;
    }
}

// attributeUnsupported and an attribute never set both give a successful read holding an empty
// optional. cannotComplete comes back as an error with its code.
TEST(UIElementTest, NoValueAndUnsupportedAreAbsentOtherFailuresAreErrors) {
    auto element = SimulatedAXElement::make("AXButton");
    element->fail("AXTitle", AXError::attributeUnsupported)
        .fail("AXValue", AXError::cannotComplete)
        .set("AXDescription", std::string("Save"));
    const UIElement wrapped(element);

    const auto title = wrapped.attribute("AXTitle");
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->has_value());
    const auto missing = wrapped.attribute("AXHelp");  // never set: noValue
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());
    EXPECT_EQ(wrapped.attribute("AXValue").error(), AXError::cannotComplete);
    // The first * unwraps the AXResult and the second unwraps the optional, leaving the value that
    // prints as "Save".
    EXPECT_EQ(printedAttributeValue(**wrapped.attribute("AXDescription")), "Save");
}

// An element made with a rectangle answers AXPosition and AXSize from it: (10, 20, 30, 40) gives
// point (10, 20) and size (30, 40). Each typed read of a value of another kind fails with
// illegalArgument.
TEST(UIElementTest, TypedReadsOfTheWrongKindAreIllegalArgument) {
    auto element = SimulatedAXElement::make("AXGroup", fnd::Rect(10, 20, 30, 40));
    element->set("AXTitle", std::string("x")).set("AXChildren", std::string("not a list"));
    const UIElement wrapped(element);

    EXPECT_EQ(**wrapped.pointAttribute("AXPosition"), (fnd::Point{10, 20}));
    EXPECT_EQ(**wrapped.sizeAttribute("AXSize"), (fnd::Size{30, 40}));
    EXPECT_EQ(wrapped.pointAttribute("AXSize").error(), AXError::illegalArgument);
    EXPECT_EQ(wrapped.sizeAttribute("AXTitle").error(), AXError::illegalArgument);
    EXPECT_EQ(wrapped.arrayAttribute("AXChildren").error(), AXError::illegalArgument);
}

// The focused element is read through the system-wide element's attribute. It is matched to the
// field by hash, since the wrapper holds a different handle.
TEST(UIElementTest, ChildrenAndFocusedElementAreWrapped) {
    SimulatedAccessibility desktop;
    auto window = desktop.addTopLevel(SimulatedAXElement::make("AXWindow"));
    auto field = window->addChild(SimulatedAXElement::make("AXTextField"));
    desktop.setFocusedElement(field);

    const auto children = UIElement(window).arrayAttribute("AXChildren");
    ASSERT_TRUE(children && children->has_value());
    ASSERT_EQ((*children)->size(), 1u);
    EXPECT_EQ((**children)[0].hashValue(), field->hashValue());

    const auto focused =
        UIElement(desktop.systemWideElement()).elementAttribute("AXFocusedUIElement");
    ASSERT_TRUE(focused && focused->has_value());
    EXPECT_EQ((*focused)->hashValue(), field->hashValue());
}

// Later top-level windows lie on top of earlier ones, and inside a window the deepest child under
// the point wins. (155, 155) falls in the button's 150..170 by 150..160 box. (120, 120) is covered
// by both windows but resolves to the front one.
TEST(SimulatedAccessibilityTest, DeepestElementOnTopWinsAndFailuresAreReported) {
    SimulatedAccessibility desktop;
    auto back =
        desktop.addTopLevel(SimulatedAXElement::make("AXWindow", fnd::Rect(0, 0, 500, 500)));
    auto front =
        desktop.addTopLevel(SimulatedAXElement::make("AXWindow", fnd::Rect(100, 100, 200, 200)));
    auto button =
        front->addChild(SimulatedAXElement::make("AXButton", fnd::Rect(150, 150, 20, 10)));

    EXPECT_EQ(desktop.elementAtPosition(155, 155).element, button);
    EXPECT_EQ(desktop.elementAtPosition(120, 120).element, front);
    EXPECT_EQ(desktop.elementAtPosition(50, 50).element, back);
    // A point outside every window finds no element and reports noValue.
    const auto nothing = desktop.elementAtPosition(900, 900);
    EXPECT_FALSE(nothing.succeeded());
    EXPECT_EQ(nothing.error, AXError::noValue);

    // Once lookups are set to fail, even a point over the button reports the set code.
    desktop.failLookups(AXError::cannotComplete);
    EXPECT_EQ(desktop.elementAtPosition(155, 155).error, AXError::cannotComplete);
}

}  // namespace
}  // namespace rrc
