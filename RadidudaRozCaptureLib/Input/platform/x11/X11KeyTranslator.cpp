#include "RadidudaRozCaptureLib/Input/platform/x11/X11KeyTranslator.h"

#include "RadidudaRozCaptureLib/Platform/x11/X11Error.h"

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace rrc {

namespace {

// The XKB event layout every XKB event starts with.
struct XkbAnyEvent {
    std::uint8_t response_type;
    std::uint8_t xkbType;
    std::uint16_t sequence;
    xcb_timestamp_t time;
    std::uint8_t deviceID;
};

}  // namespace

X11KeyTranslator::X11KeyTranslator(xcb_connection_t* connection) : connection_(connection) {
    std::uint8_t firstError = 0;
    if (!xkb_x11_setup_xkb_extension(
            connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase_, &firstError)) {
        throw X11Error("the X server offers no XKB extension");
    }
    deviceId_ = xkb_x11_get_core_keyboard_device_id(connection_);
    if (deviceId_ < 0) {
        throw X11Error("the X server reports no core keyboard");
    }
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context_ == nullptr) {
        throw X11Error("xkbcommon could not make a context");
    }
    loadKeymap();
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                 XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const std::uint16_t mapParts =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
        XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
        XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(connection_, static_cast<xcb_xkb_device_spec_t>(deviceId_), events, 0,
                          events, mapParts, mapParts, nullptr);
    xcb_flush(connection_);
}

X11KeyTranslator::~X11KeyTranslator() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

void X11KeyTranslator::loadKeymap() {
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, connection_, deviceId_,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state =
        keymap ? xkb_x11_state_new_from_device(keymap, connection_, deviceId_) : nullptr;
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        if (state_ == nullptr) {
            throw X11Error("xkbcommon could not read the keyboard map");
        }
        return;  // keep the previous map
    }
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
}

bool X11KeyTranslator::handleEvent(const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7F) != eventBase_) {
        return false;
    }
    const auto* any = reinterpret_cast<const XkbAnyEvent*>(event);
    if (any->deviceID != deviceId_) {
        return true;
    }
    switch (any->xkbType) {
        case XCB_XKB_NEW_KEYBOARD_NOTIFY:
        case XCB_XKB_MAP_NOTIFY:
            loadKeymap();
            break;
        case XCB_XKB_STATE_NOTIFY: {
            const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
            xkb_state_update_mask(state_, state->baseMods, state->latchedMods, state->lockedMods,
                                  static_cast<xkb_layout_index_t>(state->baseGroup),
                                  static_cast<xkb_layout_index_t>(state->latchedGroup),
                                  state->lockedGroup);
            break;
        }
        default:
            break;
    }
    return true;
}

bool X11KeyTranslator::isModifierKey(std::uint32_t keycode) const {
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state_, keycode);
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
           (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock) ||
           keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
}

std::string X11KeyTranslator::characters(std::uint32_t keycode) const {
    const bool control =
        xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    if (control) {
        const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, 0, &syms);
        std::string text;
        for (int i = 0; i < count; ++i) {
            char buffer[16];
            const int length = xkb_keysym_to_utf8(syms[i], buffer, sizeof buffer);
            if (length > 1) {
                text.append(buffer, static_cast<std::size_t>(length - 1));
            }
        }
        return text;
    }
    char buffer[64];
    const int length = xkb_state_key_get_utf8(state_, keycode, buffer, sizeof buffer);
    if (length <= 0) {
        return "";
    }
    return std::string(buffer, static_cast<std::size_t>(std::min<int>(length, sizeof buffer - 1)));
}

KeyModifiers X11KeyTranslator::modifiers() const {
    // The modifiers that take part in key grabs: a hot key's Super is the Mod4 ("Mod4") the
    // server maps to it, the name xkbcommon gives it as XKB_MOD_NAME_LOGO.
    struct Named {
        const char* name;
        KeyModifier modifier;
    };
    static constexpr Named kNamed[] = {{XKB_MOD_NAME_SHIFT, KeyModifier::shift},
                                       {XKB_MOD_NAME_CTRL, KeyModifier::control},
                                       {XKB_MOD_NAME_ALT, KeyModifier::alt},
                                       {XKB_MOD_NAME_LOGO, KeyModifier::super}};
    KeyModifiers bits = 0;
    for (const Named& named : kNamed) {
        if (xkb_state_mod_name_is_active(state_, named.name, XKB_STATE_MODS_EFFECTIVE) > 0) {
            bits = static_cast<KeyModifiers>(bits | static_cast<KeyModifiers>(named.modifier));
        }
    }
    return bits;
}

}  // namespace rrc
