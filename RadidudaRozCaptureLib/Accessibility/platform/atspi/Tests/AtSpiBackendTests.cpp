// The AT-SPI backend against a real GTK 3 window on a private X display and accessibility bus.
// Each test starts its own desktop; libatspi keeps one connection per process, so the tests
// run one per process (as ctest runs them).
#include "RadidudaRozCaptureLib/Accessibility/UIElement.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibility.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibilityStatus.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/Tests/AtSpiTestDesktop.h"
#include "RadidudaRozCaptureLib/CursorTracker/ElementInspector.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace rrc {
namespace {

using namespace std::chrono_literals;

// One 1280 x 720 screen, as the test display has.
class FixedDesktop final : public DesktopPointerProtocol {
public:
    // A single screen matching kGeometry's 1280 x 720 desktop. The pointer location is never moved
    // and reads as a default point.
    std::vector<fnd::Rect> screenFrames() const override { return {fnd::Rect(0, 0, 1280, 720)}; }
    fnd::Point mouseLocation() const override { return {}; }
};

// Keeps only error messages, so a test can compare the last error the inspector logged.
class RecordingLog final : public fnd::LogProtocol {
public:
    void debug(std::string_view) const override {}
    void info(std::string_view) const override {}
    void error(std::string_view message) const override { errors.emplace_back(message); }
    // Mutable because the log methods are const.
    mutable std::vector<std::string> errors;
};

// Returns "<absent>" both when the read itself fails and when it succeeds without a value, so a
// test compares one string in either case.
std::string stringValue(const UIElement& element, const char* attribute) {
    const auto value = element.attribute(attribute);
    if (!value || !value->has_value()) {
        return "<absent>";
    }
    return printedAttributeValue(**value);
}

// Each coordinate is truncated toward zero by static_cast, so a frame edge at 10.7 becomes 10.
MouseRect wholeRect(const fnd::Rect& r) {
    return MouseRect{static_cast<int>(r.minX()), static_cast<int>(r.minY()),
                     static_cast<int>(r.width()), static_cast<int>(r.height())};
}

// The test display: one 1280 x 720 screen at the root's origin.
const AtSpiScreenGeometry kGeometry = AtSpiScreenGeometry::forDesktop(0, 720, 720, 1);

// Each test gets its own desktop from SetUp. The backend and inspector are created lazily by
// backend(), so a test can show windows and move the focus before any backend exists.
class AtSpiBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the first libatspi user in the process runs; later tests skip because the one bus
        // connection would carry over between them.
        if (!testing::AtSpiTestDesktop::firstLibatspiUserInThisProcess()) {
            GTEST_SKIP() << "libatspi keeps one bus per process: run one test per process";
        }
        desktop_ = std::make_unique<testing::AtSpiTestDesktop>();
    }

    // A generous deadline: a healthy application under a loaded CI machine answers in time.
    AtSpiAccessibility& backend(std::chrono::milliseconds callTimeout = 3s) {
        // Created once, so callTimeout only counts on the first call. A later call with another
        // deadline still gets the first backend.
        if (!backend_) {
            AtSpiSession::Options options;
            options.callTimeout = callTimeout;
            backend_ = std::make_unique<AtSpiAccessibility>(options, kGeometry);
            // inspector_ is declared last, so it is destroyed before the backend, log and screens
            // it was built from.
            inspector_ = std::make_unique<ElementInspector>(*backend_, screens_, log_);
        }
        return *backend_;
    }

    // Polls the button's position until the lookup succeeds, because the GTK tree reaches the bus
    // some time after the window shows. The last error is kept for the failure message.
    void showWindowAndWaitForItsTree() {
        desktop_->showTestWindow();
        const fnd::Point button = desktop_->center("button");
        AXError lastError = AXError::success;
        ASSERT_TRUE(testsupport::waitFor([&] {
            lastError =
                backend()
                    .elementAtPosition(static_cast<float>(button.x), static_cast<float>(button.y))
                    .error;
            return lastError == AXError::success;
        })) << "the button's element is not found: "
            << axErrorName(lastError);
    }

    // Throws instead of asserting, since ASSERT_* can only be used in functions returning void.
    UIElement elementAt(fnd::Point p) {
        const auto lookup =
            backend().elementAtPosition(static_cast<float>(p.x), static_cast<float>(p.y));
        if (!lookup.succeeded()) {
            throw std::runtime_error("lookup failed: " + axErrorName(lookup.error));
        }
        return UIElement(lookup.element);
    }

    ElementInfo recordAt(fnd::Point p) {
        // Called for its side effect: it creates inspector_ before the next line dereferences it.
        backend();
        // true asks about the given point; recordOfFocus below passes false with an empty point to
        // describe the focused element.
        return ElementInspector::toElementInfo(inspector_->rawElementInfo(true, p));
    }
    ElementInfo recordOfFocus() {
        backend();
        return ElementInspector::toElementInfo(inspector_->rawElementInfo(false, {}));
    }

    std::unique_ptr<testing::AtSpiTestDesktop> desktop_;
    FixedDesktop screens_;
    RecordingLog log_;
    std::unique_ptr<AtSpiAccessibility> backend_;
    std::unique_ptr<ElementInspector> inspector_;
};

TEST_F(AtSpiBackendTest, ButtonUnderThePointer) {
    showWindowAndWaitForItsTree();
    const fnd::Point center = desktop_->center("button");

    const UIElement button = elementAt(center);
    // The same element is read twice, as raw attributes and as the inspector's record. Note that
    // an absent AXValue becomes an empty value string in the record.
    EXPECT_EQ(stringValue(button, "AXRole"), "AXButton");
    EXPECT_EQ(stringValue(button, "AXTitle"), "Save");
    EXPECT_EQ(stringValue(button, "AXDescription"), "Stores the document");
    EXPECT_EQ(stringValue(button, "AXValue"), "<absent>");

    const ElementInfo record = recordAt(center);
    EXPECT_EQ(record.type, "AXButton");
    EXPECT_EQ(record.title, "Save");
    EXPECT_EQ(record.label, "Stores the document");
    EXPECT_EQ(record.value, "");
    EXPECT_EQ(record.rect, wholeRect(desktop_->frame("button")));
    // The same object gives the same id at every lookup; another object another one.
    ASSERT_TRUE(record.id.has_value());
    // A point 5 pixels right and 3 down is still inside the button, so its id must match; the
    // check box must give a different one.
    EXPECT_EQ(record.id, recordAt(fnd::Point{center.x + 5, center.y + 3}).id);
    EXPECT_NE(record.id, recordAt(desktop_->center("check")).id);
}

TEST_F(AtSpiBackendTest, TextFieldValueOfAKeyPressAndFocusFollowing) {
    showWindowAndWaitForItsTree();
    // The test window is driven through its command channel; "ok" confirms it moved the focus.
    ASSERT_EQ(desktop_->command("focus entry"), "ok");
    // Keys are typed 20 ms apart. The poll then waits until the window itself reports the text, so
    // the backend is only asked once the entry holds it.
    desktop_->xdotool({"key", "--delay", "20", "a", "b"});
    std::string text;
    ASSERT_TRUE(testsupport::waitFor([&] {
        text = desktop_->command("text");
        return text == "text ab";
    })) << "the entry holds: "
        << text;

    const ElementInfo record = recordOfFocus();
    EXPECT_EQ(record.type, "AXTextField");
    EXPECT_EQ(record.value, "ab");
    EXPECT_EQ(record.rect, wholeRect(desktop_->frame("entry")));
    // The backend saw the focus move (its event) rather than searching for it.
    EXPECT_TRUE(backend().session()->trackedFocus());

    // The focus moves on: the next key press describes the check box.
    ASSERT_EQ(desktop_->command("focus check"), "ok");
    // Polled, because the focus change reaches the backend asynchronously after the command
    // returns.
    std::optional<std::string> focusType;
    ASSERT_TRUE(testsupport::waitFor([&] {
        focusType = recordOfFocus().type;
        return focusType == "AXCheckBox";
    })) << "the focus is on "
        << focusType.value_or("<nothing>");
    EXPECT_EQ(recordOfFocus().title, "Remember me");
}

TEST_F(AtSpiBackendTest, PasswordFieldNeverGivesItsTextAway) {
    showWindowAndWaitForItsTree();
    ASSERT_EQ(desktop_->command("focus password"), "ok");
    desktop_->xdotool({"key", "--delay", "20", "s", "e", "c"});
    std::optional<std::string> value;
    ASSERT_TRUE(testsupport::waitFor([&] {
        value = recordOfFocus().value;
        // Three bullets (U+2022), one per typed key, are what the record must read.
        return value == "\u2022\u2022\u2022";
    })) << "the focused field reads "
        << value.value_or("<absent>");
    const ElementInfo record = recordOfFocus();
    EXPECT_EQ(record.type, "AXTextField");
    EXPECT_EQ(record.title, "Password");
    // The typed letters must not appear anywhere in the value, not just at its start.
    EXPECT_EQ(record.value->find("sec"), std::string::npos);
}

TEST_F(AtSpiBackendTest, FocusIsFoundWithoutHavingSeenItsEvent) {
    // The tree is not awaited here on purpose; the backend is first built inside the poll below.
    desktop_->showTestWindow();
    ASSERT_EQ(desktop_->command("focus entry"), "ok");
    // The backend starts after the focus moved, so only the search can find the text field.
    std::optional<std::string> focusType;
    ASSERT_TRUE(testsupport::waitFor([&] {
        focusType = recordOfFocus().type;
        return focusType == "AXTextField";
    })) << "the focus is on "
        << focusType.value_or("<nothing>");
    EXPECT_FALSE(backend().session()->trackedFocus());
    EXPECT_EQ(recordOfFocus().rect, wholeRect(desktop_->frame("entry")));
}

TEST_F(AtSpiBackendTest, CheckBoxValueIsItsState) {
    showWindowAndWaitForItsTree();
    const fnd::Point check = desktop_->center("check");
    EXPECT_EQ(stringValue(elementAt(check), "AXRole"), "AXCheckBox");
    EXPECT_EQ(stringValue(elementAt(check), "AXTitle"), "Remember me");
    // An unchecked box reads "0"; the click below must turn it into "1".
    EXPECT_EQ(stringValue(elementAt(check), "AXValue"), "0");

    // xdotool takes integer pixel strings, so the centre is truncated.
    desktop_->xdotool({"mousemove", std::to_string(static_cast<int>(check.x)),
                       std::to_string(static_cast<int>(check.y)), "click", "1"});
    std::string checkValue;
    ASSERT_TRUE(testsupport::waitFor([&] {
        checkValue = stringValue(elementAt(check), "AXValue");
        return checkValue == "1";
    })) << "the check box's value is "
        << checkValue;
    EXPECT_EQ(recordAt(check).value, "1");
}

TEST_F(AtSpiBackendTest, ContainerWithoutTextBorrowsItFromItsChild) {
    showWindowAndWaitForItsTree();
    const fnd::Rect box = desktop_->frame("container");
    // A corner of the box, outside its label.
    const fnd::Point corner{box.minX() + 4, box.minY() + 4};

    const UIElement container = elementAt(corner);
    EXPECT_EQ(stringValue(container, "AXRole"), "AXGroup");
    // The group's own title is empty; only the inspector's record below borrows the child's text.
    EXPECT_EQ(stringValue(container, "AXTitle"), "");
    const auto children = container.arrayAttribute("AXChildren");
    ASSERT_TRUE(children && children->has_value());
    ASSERT_EQ((*children)->size(), 1u);
    EXPECT_EQ(stringValue((*children)->front(), "AXRole"), "AXStaticText");

    const ElementInfo record = recordAt(corner);
    EXPECT_EQ(record.type, "AXGroup");
    EXPECT_EQ(record.title, "Inner text");
    EXPECT_EQ(record.value, "Inner text");
    // The label is not borrowed: it keeps the placeholder word "no label".
    EXPECT_EQ(record.label, "no label");
    EXPECT_EQ(record.rect, wholeRect(box));
}

TEST_F(AtSpiBackendTest, BareRootWindowIsAFailedLookup) {
    showWindowAndWaitForItsTree();
    // The bottom-right corner of the 1280 x 720 screen, where only the root window lies under the
    // test window's layout.
    const fnd::Point root{1250, 700};

    // The raw lookup fails with noValue. The inspector turns that into placeholder words and a
    // zero rect, and logs an error.
    EXPECT_EQ(backend().elementAtPosition(1250, 700).error, AXError::noValue);
    const ElementInfo record = recordAt(root);
    EXPECT_EQ(record, (ElementInfo{std::nullopt, "no role", "no title", "no value", "no label",
                                   MouseRect{0, 0, 0, 0}}));
    ASSERT_FALSE(log_.errors.empty());
    EXPECT_EQ(log_.errors.back(),
              "Error: An unknown error occurred with raw value: AXError.NoValue.");
}

TEST_F(AtSpiBackendTest, HungApplicationFailsTheLookupInsteadOfStalling) {
    showWindowAndWaitForItsTree();
    const fnd::Point button = desktop_->center("button");
    // A short deadline of its own, so the window's pause outlasts every call.
    backend_.reset();
    // inspector_ was built on backend_, so it is reset along with it.
    inspector_.reset();
    AtSpiSession::Options options;
    options.callTimeout = 300ms;
    AtSpiAccessibility shortDeadline(options, kGeometry);

    // The window stops answering for 6 seconds, far longer than the 300 ms deadline of each call
    // below.
    ASSERT_EQ(desktop_->command("hang 6"), "hanging");
    EXPECT_EQ(
        shortDeadline.elementAtPosition(static_cast<float>(button.x), static_cast<float>(button.y))
            .error,
        AXError::cannotComplete);
    // The application is paused: later lookups fail without waiting for it again (its calls
    // are not even made while the pause lasts).
    EXPECT_EQ(shortDeadline.session()->pausedApplications().size(), 1u);
    // The focus query fails the same way while the application is paused.
    EXPECT_EQ(shortDeadline.focusedElement().error, AXError::cannotComplete);
    EXPECT_EQ(
        shortDeadline.elementAtPosition(static_cast<float>(button.x), static_cast<float>(button.y))
            .error,
        AXError::cannotComplete);
}

TEST_F(AtSpiBackendTest, ElementOfAClosedApplicationIsGone) {
    showWindowAndWaitForItsTree();
    const auto lookup =
        backend().elementAtPosition(static_cast<float>(desktop_->center("button").x),
                                    static_cast<float>(desktop_->center("button").y));
    ASSERT_TRUE(lookup.succeeded());
    // The element from the lookup is kept while its application closes.
    desktop_->closeTestWindow();

    // A held element of a closed application reads as invalidUIElement rather than giving stale
    // values.
    const AXCopyResult size = lookup.element->copyAttributeValue("AXSize");
    EXPECT_EQ(size.error, AXError::invalidUIElement) << axErrorName(size.error);
    // Over the window's old place there is only the root window now.
    AXError lastError = AXError::success;
    // Polled, because the application's tree leaves the bus some time after its window closes.
    ASSERT_TRUE(testsupport::waitFor([&] {
        lastError = backend()
                        .elementAtPosition(static_cast<float>(desktop_->center("button").x),
                                           static_cast<float>(desktop_->center("button").y))
                        .error;
        return lastError == AXError::noValue;
    })) << "over the old place: "
        << axErrorName(lastError);
}

TEST_F(AtSpiBackendTest, StatusIsGrantedOnceAccessibilityIsEnabled) {
    const AtSpiAccessibilityStatus status;
    // The private test desktop provides the bus, so it is reachable even though accessibility is
    // still off.
    EXPECT_TRUE(status.isBusReachable());
    // A fresh session starts with accessibility off.
    EXPECT_EQ(status.isEnabled(), false);
    EXPECT_EQ(status.busState(), AtSpiAccessibilityStatus::BusState::disabled);
    EXPECT_FALSE(status.isProcessTrusted(false));

    // Once enable() succeeds, both the bus state and the trust check flip.
    EXPECT_TRUE(status.enable());
    EXPECT_EQ(status.busState(), AtSpiAccessibilityStatus::BusState::enabled);
    EXPECT_TRUE(status.isProcessTrusted(false));
}

TEST(AtSpiUnreachableBus, LookupsAndStatusReportAccessibilityOff) {
    // No session bus at all (and no display to find an accessibility bus through).
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/marlowind-test-bus", 1);
    // Without DISPLAY or AT_SPI_BUS_ADDRESS, no other route to an accessibility bus remains.
    unsetenv("DISPLAY");
    unsetenv("AT_SPI_BUS_ADDRESS");

    // A 200 ms connect timeout keeps the failing probe short.
    const AtSpiAccessibilityStatus status(200ms);
    EXPECT_FALSE(status.isBusReachable());
    EXPECT_EQ(status.busState(), AtSpiAccessibilityStatus::BusState::unreachable);
    EXPECT_FALSE(status.isProcessTrusted(false));
    EXPECT_FALSE(status.enable());

    // A backend with default options built without any bus answers each lookup with apiDisabled.
    AtSpiAccessibility backend;
    EXPECT_EQ(backend.elementAtPosition(10, 10).error, AXError::apiDisabled);
    EXPECT_EQ(backend.focusedElement().error, AXError::apiDisabled);
    // The system-wide element's focus attribute goes through the same backend and reports the same
    // apiDisabled.
    const auto focused =
        UIElement(backend.systemWideElement()).elementAttribute("AXFocusedUIElement");
    EXPECT_EQ(focused.error(), AXError::apiDisabled);
}

}  // namespace
}  // namespace rrc
