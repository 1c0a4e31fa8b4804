/*
 * Maps AT-SPI roles to the platform role words the web service reads. axRoleName searches kTable,
 * a flat list of rows. roleWord puts two context rules in front of that table and falls back to
 * libatspi's own role name for roles without a row. The two roleNeeds predicates name the only
 * roles whose word depends on the context, so callers fill AtSpiRoleContext just for those roles.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiRoleTable.h"

#include <array>

namespace rrc {

namespace {

// Chosen the way the platform's own toolkits expose the same controls: a toggle button is a
// check box, a page tab a radio button inside a tab group, a spin button an incrementor,
// generic containers are groups, every kind of top-level window is a window.
constexpr std::array<AtSpiRoleMapping, 77> kTable{{
    {ATSPI_ROLE_PUSH_BUTTON, "AXButton"},
    {ATSPI_ROLE_PUSH_BUTTON_MENU, "AXMenuButton"},
    {ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox"},
    {ATSPI_ROLE_CHECK_BOX, "AXCheckBox"},
    {ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton"},
    {ATSPI_ROLE_COMBO_BOX, "AXComboBox"},
    {ATSPI_ROLE_AUTOCOMPLETE, "AXComboBox"},
    {ATSPI_ROLE_TEXT, "AXTextField"},
    {ATSPI_ROLE_ENTRY, "AXTextField"},
    {ATSPI_ROLE_PASSWORD_TEXT, "AXTextField"},
    {ATSPI_ROLE_EDITBAR, "AXTextField"},
    {ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor"},
    {ATSPI_ROLE_SLIDER, "AXSlider"},
    {ATSPI_ROLE_DIAL, "AXSlider"},
    {ATSPI_ROLE_SCROLL_BAR, "AXScrollBar"},
    {ATSPI_ROLE_SCROLL_PANE, "AXScrollArea"},
    {ATSPI_ROLE_PROGRESS_BAR, "AXProgressIndicator"},
    {ATSPI_ROLE_LEVEL_BAR, "AXLevelIndicator"},
    {ATSPI_ROLE_LABEL, "AXStaticText"},
    {ATSPI_ROLE_STATIC, "AXStaticText"},
    {ATSPI_ROLE_ACCELERATOR_LABEL, "AXStaticText"},
    {ATSPI_ROLE_CAPTION, "AXStaticText"},
    {ATSPI_ROLE_LINK, "AXLink"},
    {ATSPI_ROLE_HEADING, "AXHeading"},
    {ATSPI_ROLE_IMAGE, "AXImage"},
    {ATSPI_ROLE_ICON, "AXImage"},
    {ATSPI_ROLE_DESKTOP_ICON, "AXImage"},
    {ATSPI_ROLE_ANIMATION, "AXImage"},
    {ATSPI_ROLE_MENU_BAR, "AXMenuBar"},
    {ATSPI_ROLE_MENU, "AXMenu"},
    {ATSPI_ROLE_POPUP_MENU, "AXMenu"},
    {ATSPI_ROLE_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_TOOL_BAR, "AXToolbar"},
    {ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup"},
    {ATSPI_ROLE_PAGE_TAB, "AXRadioButton"},
    {ATSPI_ROLE_LIST, "AXList"},
    {ATSPI_ROLE_LIST_BOX, "AXList"},
    {ATSPI_ROLE_DESCRIPTION_LIST, "AXList"},
    {ATSPI_ROLE_LIST_ITEM, "AXRow"},
    {ATSPI_ROLE_TABLE, "AXTable"},
    {ATSPI_ROLE_TREE_TABLE, "AXOutline"},
    {ATSPI_ROLE_TREE, "AXOutline"},
    {ATSPI_ROLE_TABLE_ROW, "AXRow"},
    {ATSPI_ROLE_TREE_ITEM, "AXRow"},
    {ATSPI_ROLE_TABLE_CELL, "AXCell"},
    {ATSPI_ROLE_COLUMN_HEADER, "AXCell"},
    {ATSPI_ROLE_ROW_HEADER, "AXCell"},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, "AXCell"},
    {ATSPI_ROLE_TABLE_ROW_HEADER, "AXCell"},
    {ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup"},
    {ATSPI_ROLE_SEPARATOR, "AXSplitter"},
    {ATSPI_ROLE_RULER, "AXRuler"},
    {ATSPI_ROLE_TOOL_TIP, "AXHelpTag"},
    {ATSPI_ROLE_COLOR_CHOOSER, "AXColorWell"},
    {ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea"},
    {ATSPI_ROLE_DOCUMENT_FRAME, "AXWebArea"},
    {ATSPI_ROLE_DOCUMENT_TEXT, "AXTextArea"},
    {ATSPI_ROLE_APPLICATION, "AXApplication"},
    {ATSPI_ROLE_FRAME, "AXWindow"},
    {ATSPI_ROLE_WINDOW, "AXWindow"},
    {ATSPI_ROLE_DIALOG, "AXWindow"},
    {ATSPI_ROLE_ALERT, "AXWindow"},
    {ATSPI_ROLE_FILE_CHOOSER, "AXWindow"},
    {ATSPI_ROLE_FONT_CHOOSER, "AXWindow"},
    {ATSPI_ROLE_PANEL, "AXGroup"},
    {ATSPI_ROLE_FILLER, "AXGroup"},
    {ATSPI_ROLE_SECTION, "AXGroup"},
    {ATSPI_ROLE_GROUPING, "AXGroup"},
    {ATSPI_ROLE_FORM, "AXGroup"},
    {ATSPI_ROLE_PARAGRAPH, "AXGroup"},
    {ATSPI_ROLE_BLOCK_QUOTE, "AXGroup"},
    {ATSPI_ROLE_ARTICLE, "AXGroup"},
    {ATSPI_ROLE_LANDMARK, "AXGroup"},
    {ATSPI_ROLE_VIEWPORT, "AXGroup"},
}};

}  // namespace

// A read-only view into static storage, valid for the program's life.
std::span<const AtSpiRoleMapping> atSpiRoleTable() {
    return kTable;
}

std::optional<std::string> axRoleName(AtspiRole role) {
    // A linear scan in which the first matching row wins. Many roles share one word (PANEL, FILLER
    // and SECTION all give AXGroup), so the table cannot be read backwards.
    for (const AtSpiRoleMapping& row : kTable) {
        if (row.role == role) {
            return std::string(row.axRole);
        }
    }
    // Roles without a row, such as ATSPI_ROLE_TERMINAL, end here, and roleWord falls back to the
    // AT-SPI name.
    return std::nullopt;
}

// Only TEXT and ENTRY can become a text area; PASSWORD_TEXT and EDITBAR stay AXTextField even when
// they span several lines.
bool roleNeedsMultiLineState(AtspiRole role) {
    return role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY;
}

bool roleNeedsParentRole(AtspiRole role) {
    return role == ATSPI_ROLE_MENU;
}

std::string roleWord(AtspiRole role, const AtSpiRoleContext& context) {
    // The context rules run before the table so they override it. For example, ENTRY with
    // multiLine set gives AXTextArea, although its row says AXTextField.
    if (roleNeedsMultiLineState(role) && context.multiLine) {
        return "AXTextArea";
    }
    // A MENU under MENU_BAR gives AXMenuBarItem. With any other parent, or with parentRole absent,
    // it falls through to AXMenu from the table.
    if (roleNeedsParentRole(role) && context.parentRole == ATSPI_ROLE_MENU_BAR) {
        return "AXMenuBarItem";
    }
    if (auto name = axRoleName(role)) {
        return *std::move(name);
    }
    // libatspi hands back a newly allocated name. It is copied into the string and only then freed
    // with g_free.
    gchar* atSpiName = atspi_role_get_name(role);
    // A role libatspi cannot name becomes the literal "unknown".
    if (atSpiName == nullptr) {
        return "unknown";
    }
    std::string word(atSpiName);
    g_free(atSpiName);
    return word;
}

}  // namespace rrc
