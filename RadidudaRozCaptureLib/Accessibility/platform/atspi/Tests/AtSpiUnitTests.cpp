// The AT-SPI backend's pure parts: the role words, the mapping of failed calls onto result
// codes, the coordinate conversion and the element ids. No bus needed.
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiDesktopSearch.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiElement.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiErrorMapping.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiRoleTable.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiScreenGeometry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rrc {
namespace {

// One expectation: the AT-SPI role, the context it is read in (multi-line state and parent's
// role), and the word roleWord must give for them.
struct RoleCase {
    AtspiRole role;
    AtSpiRoleContext context;
    const char* word;
};

// Covers the clickable and text controls, the cases that depend on context, and roles with no AX
// word, which keep their AT-SPI name.
TEST(AtSpiRoleTable, WordsForTheControlsUsersClick) {
    // {} is the default context: not multi-line and no parent role. The menu rows show that the
    // parent decides: under a menu bar a menu reads AXMenuBarItem, and elsewhere it reads AXMenu.
    const RoleCase cases[] = {
        {ATSPI_ROLE_PUSH_BUTTON, {}, "AXButton"},
        {ATSPI_ROLE_TOGGLE_BUTTON, {}, "AXCheckBox"},
        {ATSPI_ROLE_CHECK_BOX, {}, "AXCheckBox"},
        {ATSPI_ROLE_RADIO_BUTTON, {}, "AXRadioButton"},
        {ATSPI_ROLE_TEXT, {}, "AXTextField"},
        {ATSPI_ROLE_ENTRY, {}, "AXTextField"},
        {ATSPI_ROLE_PASSWORD_TEXT, {}, "AXTextField"},
        {ATSPI_ROLE_TEXT, {.multiLine = true, .parentRole = {}}, "AXTextArea"},
        {ATSPI_ROLE_LABEL, {}, "AXStaticText"},
        {ATSPI_ROLE_LINK, {}, "AXLink"},
        {ATSPI_ROLE_MENU_ITEM, {}, "AXMenuItem"},
        {ATSPI_ROLE_CHECK_MENU_ITEM, {}, "AXMenuItem"},
        {ATSPI_ROLE_MENU, {.multiLine = false, .parentRole = ATSPI_ROLE_MENU_BAR}, "AXMenuBarItem"},
        {ATSPI_ROLE_MENU, {.multiLine = false, .parentRole = ATSPI_ROLE_MENU}, "AXMenu"},
        {ATSPI_ROLE_MENU, {}, "AXMenu"},
        {ATSPI_ROLE_COMBO_BOX, {}, "AXComboBox"},
        {ATSPI_ROLE_PAGE_TAB, {}, "AXRadioButton"},
        {ATSPI_ROLE_TABLE_CELL, {}, "AXCell"},
        {ATSPI_ROLE_FRAME, {}, "AXWindow"},
        {ATSPI_ROLE_FILLER, {}, "AXGroup"},
        // The multi-line state only changes text roles.
        {ATSPI_ROLE_PUSH_BUTTON, {.multiLine = true, .parentRole = {}}, "AXButton"},
        // No counterpart: the AT-SPI name stays.
        {ATSPI_ROLE_TERMINAL, {}, "terminal"},
        {ATSPI_ROLE_CALENDAR, {}, "calendar"},
        {ATSPI_ROLE_DATE_EDITOR, {}, "date editor"},
    };
    // Streams the numeric role so that a failing case names itself.
    for (const RoleCase& c : cases) {
        EXPECT_EQ(roleWord(c.role, c.context), c.word) << "role " << c.role;
    }
}

TEST(AtSpiRoleTable, EveryRoleHasOneWord) {
    std::set<AtspiRole> seen;
    for (const AtSpiRoleMapping& row : atSpiRoleTable()) {
        // insert's second is false for a role already seen, which catches duplicate rows; rfind at
        // position 0 checks that axRole starts with "AX".
        EXPECT_TRUE(seen.insert(row.role).second) << "role " << row.role << " listed twice";
        EXPECT_EQ(std::string(row.axRole).rfind("AX", 0), 0u) << row.axRole;
    }
    // Roles without a counterpart must still read as a name of their own.
    for (int role = 0; role < ATSPI_ROLE_LAST_DEFINED; ++role) {
        // Uses the default context. Every role below ATSPI_ROLE_LAST_DEFINED must give a non-empty
        // word, and only ATSPI_ROLE_UNKNOWN may give "unknown".
        const std::string word = roleWord(static_cast<AtspiRole>(role));
        EXPECT_FALSE(word.empty()) << "role " << role;
        if (role != ATSPI_ROLE_UNKNOWN) {
            EXPECT_NE(word, "unknown") << "role " << role;
        }
    }
}

// Builds a GError in the backend's error domain with the given code; the caller frees it with
// g_error_free.
GError* atSpiError(AtSpiErrorCode code, const char* message) {
    return g_error_new_literal(atSpiErrorDomain(), static_cast<int>(code), message);
}

// Drives axErrorForFailedCall with errors shaped like those that libatspi and D-Bus report.
TEST(AtSpiErrorMapping, FailedCallsBecomeResultCodes) {
    struct Case {
        AtSpiErrorCode code;
        const char* message;
        bool deadlinePassed;
        AXError expected;
    };
    // A passed deadline yields cannotComplete. Otherwise timeouts and hangs yield cannotComplete,
    // a vanished application, bus name or object yields invalidUIElement, a missing method yields
    // attributeUnsupported, and anything else yields failure. Most cases share the ipc code, so
    // the message text has to decide.
    const Case cases[] = {
        // The deadline decides, whatever the text.
        {AtSpiErrorCode::ipc, "anything", true, AXError::cannotComplete},
        {AtSpiErrorCode::ipc,
         "Did not receive a reply. Possible causes include: the remote application did not send "
         "a reply, ...",
         false, AXError::cannotComplete},
        {AtSpiErrorCode::ipc, "The process appears to be hung.", false, AXError::cannotComplete},
        {AtSpiErrorCode::applicationGone, "The application no longer exists", false,
         AXError::invalidUIElement},
        {AtSpiErrorCode::ipc, "The name :1.42 was not provided by any .service files", false,
         AXError::invalidUIElement},
        {AtSpiErrorCode::ipc, "Unknown object '/org/a11y/atspi/accessible/17'", false,
         AXError::invalidUIElement},
        {AtSpiErrorCode::ipc,
         "Method \"GetExtents\" with signature \"u\" on interface \"org.a11y.atspi.Component\" "
         "doesn't exist",
         false, AXError::attributeUnsupported},
        {AtSpiErrorCode::ipc, "org.freedesktop.DBus.Error.UnknownMethod", false,
         AXError::attributeUnsupported},
        {AtSpiErrorCode::ipc, "Out of memory", false, AXError::failure},
    };
    for (const Case& c : cases) {
        GError* error = atSpiError(c.code, c.message);
        EXPECT_EQ(axErrorForFailedCall(error, c.deadlinePassed), c.expected) << c.message;
        g_error_free(error);
    }
    // A null error still maps: failure, or cannotComplete once the deadline has passed.
    EXPECT_EQ(axErrorForFailedCall(nullptr, false), AXError::failure);
    EXPECT_EQ(axErrorForFailedCall(nullptr, true), AXError::cannotComplete);
}

// Only invalidUIElement, attributeUnsupported and failure get a text of their own; the other three
// fall back to the generic unknown-error text that names the raw value.
TEST(AtSpiErrorMapping, TheRecordsWordEveryMappedCode) {
    // What the tracker logs for each code the backend produces.
    EXPECT_EQ(axErrorDescription(AXError::invalidUIElement),
              "The AXUIElementRef is not a valid AXUIElementRef.");
    EXPECT_EQ(axErrorDescription(AXError::attributeUnsupported),
              "The attribute is not supported by the AXUIElementRef.");
    EXPECT_EQ(axErrorDescription(AXError::failure),
              "A system error occurred while accessing the specified AXUIElementRef.");
    EXPECT_EQ(axErrorDescription(AXError::cannotComplete),
              "Error: An unknown error occurred with raw value: AXError.CannotComplete.");
    EXPECT_EQ(axErrorDescription(AXError::apiDisabled),
              "Error: An unknown error occurred with raw value: AXError.APIDisabled.");
    EXPECT_EQ(axErrorDescription(AXError::noValue),
              "Error: An unknown error occurred with raw value: AXError.NoValue.");
}

TEST(AtSpiScreenGeometry, OneScreenAtTheRootOrigin) {
    // With scale 1 and no offset, root pixels and points coincide except for truncation: 100.5 and
    // 200.9 become 100 and 200.
    const auto geometry = AtSpiScreenGeometry::forDesktop(0, 720, 720, 1);
    int x = 0;
    int y = 0;
    geometry.rootPixels(fnd::Point{100.5, 200.9}, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    // rect converts root pixels to points; here the frame passes through unchanged.
    const fnd::Rect frame = geometry.rect(81, 120, 240, 34);
    EXPECT_EQ(frame, fnd::Rect(81, 120, 240, 34));
}

TEST(AtSpiScreenGeometry, TallerSecondScreenAndScaling) {
    // Primary 1280 x 720 at the root's origin, a 1080 px tall screen beside it: the tracker's
    // top-left points start 360 px above the primary display's top edge.
    const auto tall = AtSpiScreenGeometry::forDesktop(0, 720, 1080, 1);
    int x = 0;
    int y = 0;
    // 400 points down becomes 400 - 360 = 40 px in the root, and points() reverses the conversion.
    tall.rootPixels(fnd::Point{10, 400}, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(tall.points(10, 40), (fnd::Point{10, 400}));

    // 200 %: a 2560 x 1440 px primary display of 1280 x 720 points, placed right of another.
    const auto scaled = AtSpiScreenGeometry::forDesktop(1920, 1440, 720, 2);
    // x: 1920 + 100 × 2 = 2120; y: 50 × 2 = 100.
    scaled.rootPixels(fnd::Point{100, 50}, x, y);
    EXPECT_EQ(x, 2120);
    EXPECT_EQ(y, 100);
    // The reverse divides: ((2120 - 1920) / 2, 100 / 2) = (100, 50), and the 80 × 40 px size
    // becomes 40 × 20 points.
    EXPECT_EQ(scaled.rect(2120, 100, 80, 40), fnd::Rect(100, 50, 40, 20));
}

// maskedText gives one U+2022 per character; zero and negative counts give an empty string.
TEST(AtSpiElementValue, PasswordFieldsReadAsOneBulletPerCharacter) {
    EXPECT_EQ(maskedText(0), "");
    EXPECT_EQ(maskedText(3), "\u2022\u2022\u2022");
    EXPECT_EQ(maskedText(-1), "");
}

// The id depends only on the bus name and the object path: equal pairs give equal ids, and a
// change in either gives a different id. It also stays below 2^53, the bound under which a
// double's 53-bit significand holds every integer exactly.
TEST(AtSpiElementId, StablePerObjectAndDistinctAcrossObjects) {
    const std::size_t id = atSpiElementId(":1.42", "/org/a11y/atspi/accessible/7");
    EXPECT_EQ(id, atSpiElementId(":1.42", "/org/a11y/atspi/accessible/7"));
    EXPECT_NE(id, atSpiElementId(":1.43", "/org/a11y/atspi/accessible/7"));
    EXPECT_NE(id, atSpiElementId(":1.42", "/org/a11y/atspi/accessible/8"));
    // The separator keeps bus name and path apart.
    EXPECT_NE(atSpiElementId("a", "bc"), atSpiElementId("ab", "c"));
    // Exact in a double.
    EXPECT_LT(id, std::size_t{1} << 53);
}

// chooseTopWindow returns an index into the candidates, which are listed latest application first.
// The optional hint is the display server's topmost window, given as a process id and a frame.
TEST(AtSpiTopWindow, TheDisplayServersStackingDecidesBetweenInactiveWindows) {
    // big and small differ only in their frame, so the hint's frame can tell one process's windows
    // apart.
    const AtSpiStackedWindow big{0, 0, 0, 800, 600};
    const AtSpiStackedWindow small{0, 100, 100, 200, 100};
    // Latest application first: 0 is process 30's small window, 1 its big one, 2 process 20's.
    const std::vector<AtSpiWindowCandidate> windows{
        {false, 30, small}, {false, 30, big}, {false, 20, big}};
    struct Case {
        const char* what;
        std::vector<AtSpiWindowCandidate> candidates;
        std::optional<AtSpiStackedWindow> stacked;
        std::size_t chosen;
    };
    // The cases pin down these rules: with no hint, index 0 is taken. A hinted process gets its
    // own window, and if it has several, the one whose frame matches. A process with no candidate,
    // or process id 0, falls back to index 0. An active candidate beats any hint.
    const Case cases[] = {
        {"no hint: the latest", windows, std::nullopt, 0},
        {"the process on top", windows, AtSpiStackedWindow{20, 0, 0, 800, 600}, 2},
        {"of its windows, the one matching the server's frame", windows,
         AtSpiStackedWindow{30, 0, 0, 800, 600}, 1},
        {"a process without AT-SPI window: the latest", windows,
         AtSpiStackedWindow{99, 0, 0, 800, 600}, 0},
        {"an unknown process id never matches",
         {{false, 0, big}, {false, 0, small}},
         AtSpiStackedWindow{0, 100, 100, 200, 100},
         0},
        {"the active window wins whatever the hint",
         {{false, 30, small}, {true, 20, big}},
         AtSpiStackedWindow{30, 100, 100, 200, 100},
         1},
    };
    // c.what labels the failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(chooseTopWindow(c.candidates, c.stacked), c.chosen) << c.what;
    }
}

}  // namespace
}  // namespace rrc
