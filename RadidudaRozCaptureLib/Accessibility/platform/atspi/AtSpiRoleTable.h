#pragma once

#include <atspi/atspi.h>

#include <optional>
#include <span>
#include <string>

namespace rrc {

// The role word an element is written with. The web service reads the platform's role names
// ("AXButton", "AXTextField", ...), so AT-SPI roles with a counterpart are written with that
// name; the others keep their AT-SPI name ("terminal", "calendar", ...), so nothing is lost.
//
// THREADING CONTRACT: stateless functions over a constant table; callable from any thread.
struct AtSpiRoleMapping {
    AtspiRole role;
    const char* axRole;
};

// What refines a role beyond the AT-SPI role itself: a text role with several lines is a
// text area, and a menu directly in a menu bar is a menu-bar item (toolkits give the item that
// opens a menu the menu role).
struct AtSpiRoleContext {
    bool multiLine = false;
    std::optional<AtspiRole> parentRole;
};

// The plain mapping, one row per AT-SPI role that has a counterpart.
std::span<const AtSpiRoleMapping> atSpiRoleTable();

// The counterpart of `role`, absent when the table has none.
std::optional<std::string> axRoleName(AtspiRole role);

// The word written for `role` in `context`: the counterpart, or the AT-SPI role name
// ("table cell", "terminal"); "unknown" for a role AT-SPI cannot name.
std::string roleWord(AtspiRole role, const AtSpiRoleContext& context = {});

// Whether the role word depends on the element's states or its parent (the backend then reads
// them; for every other role it does not spend the calls).
bool roleNeedsMultiLineState(AtspiRole role);
bool roleNeedsParentRole(AtspiRole role);

}  // namespace rrc
