/*
 * Wraps one AT-SPI accessible as an AXUIElement that answers attribute names such as AXRole,
 * AXValue and AXChildren. copyAttributeValue caches each answer per name, failures included, and
 * read dispatches the name to a reader that calls AT-SPI through the shared session and turns the
 * result into an AXCopyResult. Role, states, interfaces and extents have their own lazily filled
 * caches so several attributes reuse one call. Children and parent come back as new AtSpiElement
 * objects sharing the session and screen geometry, and an element's id is a stable hash of its bus
 * name and object path.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiElement.h"

#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiRoleTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace rrc {

namespace {

// Upper bounds on how much one read fetches: characters of text (and of password dots) and
// children listed.
constexpr int kMaxTextCharacters = 4096;
constexpr int kMaxChildren = 256;
// Keeps the low 53 bits of the hash, so an id is always below 2^53.
constexpr std::uint64_t kIdMask = (std::uint64_t{1} << 53) - 1;

// Roles whose value is their checked state, as the platform's check boxes report it.
constexpr std::array<AtspiRole, 5> kCheckableRoles{
    ATSPI_ROLE_CHECK_BOX, ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_RADIO_BUTTON,
    ATSPI_ROLE_CHECK_MENU_ITEM, ATSPI_ROLE_RADIO_MENU_ITEM};
// Roles whose value is a number even when they also show text (a spin button's entry).
constexpr std::array<AtspiRole, 6> kRangeRoles{ATSPI_ROLE_SLIDER,       ATSPI_ROLE_SPIN_BUTTON,
                                               ATSPI_ROLE_PROGRESS_BAR, ATSPI_ROLE_SCROLL_BAR,
                                               ATSPI_ROLE_LEVEL_BAR,    ATSPI_ROLE_DIAL};

template <std::size_t N>
bool isOneOf(AtspiRole role, const std::array<AtspiRole, N>& roles) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

AXCopyResult failed(AXError error) {
    return AXCopyResult{error, {}};
}

// Takes ownership of a GLib string: copies it (null reads as empty) and frees the original.
std::string takeString(gchar* text) {
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

}  // namespace

std::string maskedText(int characterCount) {
    std::string masked;
    // The count is clamped to 0..4096: a negative count gives an empty string, 5000 gives 4096
    // dots.
    for (int i = 0; i < std::clamp(characterCount, 0, kMaxTextCharacters); ++i) {
        masked += "\u2022";
    }
    return masked;
}

std::size_t atSpiElementId(std::string_view busName, std::string_view objectPath) {
    // FNV-1a over "bus name NUL path": fixed across runs and platforms, unlike std::hash.
    std::uint64_t hash = 14695981039346656037ULL;
    const auto mix = [&hash](std::string_view text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
    };
    mix(busName);
    // The NUL separator keeps bus "ab" with path "c" apart from bus "a" with path "bc".
    mix(std::string_view("\0", 1));
    mix(objectPath);
    return static_cast<std::size_t>(hash & kIdMask);
}

AtSpiElement::AtSpiElement(std::shared_ptr<AtSpiSession> session,
                           GObjectRef<AtspiAccessible> accessible, AtSpiScreenGeometry geometry)
    : session_(std::move(session)), accessible_(std::move(accessible)), geometry_(geometry) {}

std::size_t AtSpiElement::hashValue() const {
    return atSpiElementId(atSpiBusName(accessible_.get()), atSpiObjectPath(accessible_.get()));
}

std::string AtSpiElement::shortDescription() const {
    // Goes through the attribute cache, so these reads also serve later queries; "?" stands for
    // any failed or non-string value.
    const AXCopyResult role = copyAttributeValue("AXRole");
    const AXCopyResult title = copyAttributeValue("AXTitle");
    const auto text = [](const AXCopyResult& r) {
        const auto* s = std::get_if<std::string>(&r.value);
        return r.error == AXError::success && s != nullptr ? *s : std::string("?");
    };
    return "role: " + text(role) + ", title: " + text(title) +
           ", pid: " + std::to_string(session_->processId(accessible_.get()));
}

AXCopyResult AtSpiElement::copyAttributeValue(std::string_view attribute) const {
    // Every answer, failures included, is stored, so each attribute costs at most one AT-SPI read
    // per element object.
    if (const auto found = values_.find(attribute); found != values_.end()) {
        return found->second;
    }
    AXCopyResult result = read(attribute);
    values_.emplace(std::string(attribute), result);
    return result;
}

AXCopyResult AtSpiElement::read(std::string_view attribute) const {
    if (attribute == "AXRole") {
        return readRole();
    }
    if (attribute == "AXTitle") {
        return readString(&atspi_accessible_get_name);
    }
    if (attribute == "AXDescription") {
        return readString(&atspi_accessible_get_description);
    }
    if (attribute == "AXValue") {
        return readValue();
    }
    if (attribute == "AXPosition" || attribute == "AXSize") {
        return readExtentsPart(attribute == "AXPosition");
    }
    if (attribute == "AXChildren") {
        return readChildren();
    }
    if (attribute == "AXParent") {
        return readParent();
    }
    if (attribute == "AXSubrole") {
        return readSubrole();
    }
    // Any other attribute name is reported as unsupported without contacting the application.
    return failed(AXError::attributeUnsupported);
}

const AtSpiElement::Read<AtspiRole>& AtSpiElement::atSpiRole() const {
    // Read once and kept together with its error, so later callers see the same failure without
    // another call.
    if (!role_) {
        Read<AtspiRole> read;
        AtspiAccessible* a = accessible_.get();
        read.error =
            session_->run(a, [&](GError** e) { read.value = atspi_accessible_get_role(a, e); });
        role_ = read;
    }
    return *role_;
}

const AtSpiElement::Read<GObjectRef<AtspiStateSet>>& AtSpiElement::states() const {
    if (!states_) {
        Read<GObjectRef<AtspiStateSet>> read;
        AtspiAccessible* a = accessible_.get();
        read.error = session_->runUnchecked(a, [&] {
            read.value = GObjectRef<AtspiStateSet>::adopt(atspi_accessible_get_state_set(a));
        });
        // A successful call that returned no set is turned into a failure, so users may
        // dereference the set whenever the error is success.
        if (read.error == AXError::success && !read.value) {
            read.error = AXError::failure;
        }
        states_ = std::move(read);
    }
    return *states_;
}

const AtSpiElement::Read<std::vector<std::string>>& AtSpiElement::interfaces() const {
    if (!interfaces_) {
        Read<std::vector<std::string>> read;
        AtspiAccessible* a = accessible_.get();
        GArray* names = nullptr;
        read.error = session_->runUnchecked(a, [&] { names = atspi_accessible_get_interfaces(a); });
        if (names != nullptr) {
            // Each name is copied then freed before the array itself is freed.
            for (guint i = 0; i < names->len; ++i) {
                gchar* name = g_array_index(names, gchar*, i);
                read.value.emplace_back(name != nullptr ? name : "");
                g_free(name);
            }
            g_array_free(names, TRUE);
        }
        interfaces_ = std::move(read);
    }
    return *interfaces_;
}

// False when the interface list could not be read, so callers fall through to their next choice.
bool AtSpiElement::hasInterface(std::string_view name) const {
    const auto& read = interfaces();
    return read.error == AXError::success &&
           std::find(read.value.begin(), read.value.end(), name) != read.value.end();
}

AXCopyResult AtSpiElement::readRole() const {
    const auto& role = atSpiRole();
    if (role.error != AXError::success) {
        return failed(role.error);
    }
    AtSpiRoleContext context;
    // The multi-line state and the parent's role are read only for roles whose word depends on
    // them.
    if (roleNeedsMultiLineState(role.value)) {
        const auto& set = states();
        context.multiLine = set.error == AXError::success &&
                            atspi_state_set_contains(set.value.get(), ATSPI_STATE_MULTI_LINE);
    }
    if (roleNeedsParentRole(role.value)) {
        const AXCopyResult parent = copyAttributeValue("AXParent");
        if (const auto* element = std::get_if<AXUIElementRef>(&parent.value);
            element != nullptr && *element != nullptr) {
            // readParent builds the parent through wrap, so the cached AXParent value is always an
            // AtSpiElement.
            const auto* atSpiParent = static_cast<const AtSpiElement*>(element->get());
            if (const auto& parentRole = atSpiParent->atSpiRole();
                parentRole.error == AXError::success) {
                context.parentRole = parentRole.value;
            }
        }
    }
    return AXCopyResult{AXError::success, roleWord(role.value, context)};
}

AXCopyResult AtSpiElement::readString(gchar* (*getter)(AtspiAccessible*, GError**)) const {
    gchar* text = nullptr;
    AtspiAccessible* a = accessible_.get();
    const AXError error = session_->run(a, [&](GError** e) { text = getter(a, e); });
    // Any text returned alongside an error is freed before the failure is reported.
    if (error != AXError::success) {
        g_free(text);
        return failed(error);
    }
    return AXCopyResult{AXError::success, takeString(text)};
}

AXCopyResult AtSpiElement::readValue() const {
    const auto& role = atSpiRole();
    if (role.error != AXError::success) {
        return failed(role.error);
    }
    // Order matters: a check box reads as 0, 1 or 2 from its states, with indeterminate checked
    // before checked, so a set holding both gives 2.
    if (isOneOf(role.value, kCheckableRoles)) {
        const auto& set = states();
        if (set.error != AXError::success) {
            return failed(set.error);
        }
        std::int64_t state = 0;
        if (atspi_state_set_contains(set.value.get(), ATSPI_STATE_INDETERMINATE)) {
            state = 2;
        } else if (atspi_state_set_contains(set.value.get(), ATSPI_STATE_CHECKED)) {
            state = 1;
        }
        return AXCopyResult{AXError::success, state};
    }
    // A range role with a Value interface reads as its number before any Text interface, so a spin
    // button gives its value, not its entry's text.
    if (isOneOf(role.value, kRangeRoles) && hasInterface("Value")) {
        return readRangeValue();
    }
    if (hasInterface("Text")) {
        return readTextContent();
    }
    if (hasInterface("Value")) {
        return readRangeValue();
    }
    return failed(AXError::noValue);
}

AXCopyResult AtSpiElement::readSubrole() const {
    const Read<AtspiRole>& role = atSpiRole();
    if (role.error != AXError::success) {
        return failed(role.error);
    }
    if (role.value == ATSPI_ROLE_PASSWORD_TEXT) {
        return AXCopyResult{AXError::success, std::string(kSecureTextFieldSubrole)};
    }
    return failed(AXError::attributeUnsupported);
}

AXCopyResult AtSpiElement::readTextContent() const {
    AtspiAccessible* a = accessible_.get();
    gint count = 0;
    AXError error = session_->run(
        a, [&](GError** e) { count = atspi_text_get_character_count(ATSPI_TEXT(a), e); });
    if (error != AXError::success) {
        return failed(error);
    }
    // The log goes to a web service: a password field never gives its text away, whatever its
    // toolkit would hand out; it reads as one dot per character, as password fields show it.
    if (atSpiRole().value == ATSPI_ROLE_PASSWORD_TEXT) {
        return AXCopyResult{AXError::success, maskedText(count)};
    }
    gchar* text = nullptr;
    error = session_->run(a, [&](GError** e) {
        // Fetches at most the first 4096 characters, from offset 0.
        text = atspi_text_get_text(ATSPI_TEXT(a), 0, std::clamp(count, 0, kMaxTextCharacters), e);
    });
    if (error != AXError::success) {
        g_free(text);
        return failed(error);
    }
    return AXCopyResult{AXError::success, takeString(text)};
}

AXCopyResult AtSpiElement::readRangeValue() const {
    AtspiAccessible* a = accessible_.get();
    gdouble value = 0;
    const AXError error = session_->run(
        a, [&](GError** e) { value = atspi_value_get_current_value(ATSPI_VALUE(a), e); });
    if (error != AXError::success) {
        return failed(error);
    }
    return AXCopyResult{AXError::success, static_cast<double>(value)};
}

AXCopyResult AtSpiElement::readExtentsPart(bool position) const {
    // Position and size share one extents call: whichever is asked first fills the cache for the
    // other.
    if (!extents_) {
        Read<AtspiRect> read;
        if (!hasInterface("Component")) {
            read.error = AXError::attributeUnsupported;
        } else {
            AtspiAccessible* a = accessible_.get();
            AtspiRect* rect = nullptr;
            read.error = session_->run(a, [&](GError** e) {
                rect = atspi_component_get_extents(ATSPI_COMPONENT(a), ATSPI_COORD_TYPE_SCREEN, e);
            });
            if (rect != nullptr) {
                read.value = *rect;
                g_free(rect);
            } else if (read.error == AXError::success) {
                read.error = AXError::failure;
            }
        }
        extents_ = read;
    }
    if (extents_->error != AXError::success) {
        return failed(extents_->error);
    }
    const AtspiRect& r = extents_->value;
    // Converts AT-SPI screen pixels through the element's screen geometry before splitting the
    // frame into origin and size.
    const fnd::Rect frame = geometry_.rect(r.x, r.y, r.width, r.height);
    if (position) {
        return AXCopyResult{AXError::success, frame.origin};
    }
    return AXCopyResult{AXError::success, frame.size};
}

AXUIElementRef AtSpiElement::wrap(AtspiAccessible* adopted) const {
    // Takes over the caller's reference and shares this element's session and geometry with the
    // new element.
    return std::make_shared<AtSpiElement>(session_, GObjectRef<AtspiAccessible>::adopt(adopted),
                                          geometry_);
}

AXCopyResult AtSpiElement::readChildren() const {
    AtspiAccessible* a = accessible_.get();
    gint count = 0;
    AXError error =
        session_->run(a, [&](GError** e) { count = atspi_accessible_get_child_count(a, e); });
    if (error != AXError::success) {
        return failed(error);
    }
    std::vector<AXUIElementRef> children;
    // Lists at most 256 children; null children are left out, so the result may be shorter than
    // the count.
    for (gint i = 0; i < std::min(count, kMaxChildren); ++i) {
        AtspiAccessible* child = nullptr;
        error = session_->run(
            a, [&](GError** e) { child = atspi_accessible_get_child_at_index(a, i, e); });
        // One failed child fails the whole list, and children gathered so far are dropped.
        if (error != AXError::success) {
            if (child != nullptr) {
                g_object_unref(child);
            }
            return failed(error);
        }
        if (child != nullptr) {
            children.push_back(wrap(child));
        }
    }
    return AXCopyResult{AXError::success, std::move(children)};
}

AXCopyResult AtSpiElement::readParent() const {
    AtspiAccessible* a = accessible_.get();
    AtspiAccessible* parent = nullptr;
    const AXError error =
        session_->run(a, [&](GError** e) { parent = atspi_accessible_get_parent(a, e); });
    if (error != AXError::success || parent == nullptr) {
        if (parent != nullptr) {
            g_object_unref(parent);
        }
        // A null parent from a successful call (the top of the tree) reads as noValue.
        return failed(error != AXError::success ? error : AXError::noValue);
    }
    return AXCopyResult{AXError::success, wrap(parent)};
}

}  // namespace rrc
