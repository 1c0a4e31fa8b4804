/*
 * Grabs Control+Super+<letter> on the root window over a connection of its own and turns the
 * grabbed presses into registry handler calls on the main loop. A registration grabs every keycode
 * that carries the letter under each lock-state modifier set, all or nothing, and the registry's
 * last-key callback releases the grabs. A reader thread polls the connection and an eventfd, drops
 * auto-repeats, and posts each new press and each keyboard mapping change to the main loop. The
 * shared State lives as long as the reader or a queued task holds it, and its alive flag turns
 * late tasks into no-ops.
 */
#include "Marlowind/HotKeys/platform/x11/X11GlobalHotKeyCenter.h"

#include "Marlowind/HotKeys/HotKeyLetter.h"
#include "Marlowind/HotKeys/HotKeyRegistry.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11Error.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
// xcb/xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace mw {
namespace {

using rrc::XcbReply;

// Keysyms used to find which modifier bits Super and Num Lock are mapped to.
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr xcb_keysym_t kSuperR = 0xffec;
constexpr xcb_keysym_t kNumLock = 0xff7f;
// The error code that grab() reads as another client holding that key with that modifier set.
constexpr std::uint8_t kBadAccess = 10;

// Keysyms of the Latin letters equal their ASCII codes.
xcb_keysym_t upperKeysym(char letter) {
    return static_cast<xcb_keysym_t>(letter);
}
xcb_keysym_t lowerKeysym(char letter) {
    return static_cast<xcb_keysym_t>(letter - 'A' + 'a');
}

// The server's core keyboard mapping: which keysyms each keycode carries.
class KeyboardMapping {
public:
    // Reads the whole keycode range once; without a reply every lookup comes back empty.
    explicit KeyboardMapping(xcb_connection_t* c) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        reply_.reset(xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr));
        if (reply_) {
            keysyms_ = xcb_get_keyboard_mapping_keysyms(reply_.get());
            total_ = xcb_get_keyboard_mapping_keysyms_length(reply_.get());
        }
    }

    // Every keycode that carries one of the keysyms, at any level.
    std::vector<xcb_keycode_t> keycodesOf(std::initializer_list<xcb_keysym_t> wanted) const {
        std::vector<xcb_keycode_t> keycodes;
        const int perKeycode = reply_ ? reply_->keysyms_per_keycode : 0;
        // The keysyms form a flat table with perKeycode entries for each keycode, so index i
        // belongs to keycode minKeycode + i / perKeycode: with 4 per keycode and a minimum of 8,
        // index 9 is keycode 10.
        for (int i = 0; perKeycode > 0 && i < total_; ++i) {
            for (const xcb_keysym_t keysym : wanted) {
                const auto keycode = static_cast<xcb_keycode_t>(minKeycode_ + i / perKeycode);
                // All entries of one keycode are adjacent, so comparing with the last keycode
                // pushed lists each keycode once, even when it carries both cases.
                if (keysyms_[i] == keysym && (keycodes.empty() || keycodes.back() != keycode)) {
                    keycodes.push_back(keycode);
                }
            }
        }
        return keycodes;
    }

private:
    XcbReply<xcb_get_keyboard_mapping_reply_t> reply_;
    const xcb_keysym_t* keysyms_ = nullptr;
    int total_ = 0;
    xcb_keycode_t minKeycode_ = 0;
};

// The modifier bit (Mod1..Mod5) that one of `keycodes` is mapped to; 0 when none is.
std::uint16_t modifierOf(xcb_connection_t* c, const std::vector<xcb_keycode_t>& keycodes) {
    XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!reply) {
        return 0;
    }
    const xcb_keycode_t* mapped = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    // Rows run Shift, Lock, Control, Mod1 to Mod5, so a Super key found in row 6 gives 1 << 6, the
    // Mod4 mask.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keycode = mapped[modifier * perModifier + i];
            for (const xcb_keycode_t wanted : keycodes) {
                if (keycode != 0 && keycode == wanted) {
                    return static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
    }
    return 0;
}

// The modifier sets one letter is grabbed with: Control+Super with every lock combination.
std::vector<std::uint16_t> grabModifierSets(xcb_connection_t* c, const KeyboardMapping& map) {
    std::uint16_t super = modifierOf(c, map.keycodesOf({kSuperL, kSuperR}));
    if (super == 0) {
        super = XCB_MOD_MASK_4;  // where every common keymap puts Super
    }
    const std::uint16_t numLock = modifierOf(c, map.keycodesOf({kNumLock}));
    // A passive grab matches the exact modifier state, so each lock combination needs its own set:
    // with Num Lock on Mod2 these are Control+Mod4 alone, with Lock, with Mod2, and with both.
    const std::uint16_t base = XCB_MOD_MASK_CONTROL | super;
    std::vector<std::uint16_t> sets = {base, static_cast<std::uint16_t>(base | XCB_MOD_MASK_LOCK)};
    // Without a Num Lock modifier, or with one shared with Super, the two extra sets would add
    // nothing new.
    if (numLock != 0 && numLock != super) {
        sets.push_back(static_cast<std::uint16_t>(base | numLock));
        sets.push_back(static_cast<std::uint16_t>(base | numLock | XCB_MOD_MASK_LOCK));
    }
    return sets;
}

}  // namespace

struct X11GlobalHotKeyCenter::State {
    State(const std::string& displayName, fnd::MainLoop& loop,
          std::shared_ptr<fnd::LogProtocol> logger)
        : connection(displayName), mainLoop(loop), log(std::move(logger)) {}
    ~State() {
        if (wakeUp >= 0) {
            ::close(wakeUp);
        }
    }

    // What one letter holds on the server.
    struct Grab {
        std::vector<xcb_keycode_t> keycodes;
        std::vector<std::uint16_t> modifierSets;
    };

    rrc::XcbConnection connection;
    fnd::MainLoop& mainLoop;
    std::shared_ptr<fnd::LogProtocol> log;
    // The destructor writes to it to wake the reader's poll; it is nonblocking and closed on exec.
    int wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Set on the main loop and read by the reader thread.
    std::atomic<bool> stopping{false};

    // Main loop only.
    bool alive = true;
    // The last key of a letter gives its combination back. The registry lives no longer than
    // this state, which owns it.
    std::shared_ptr<HotKeyRegistry> registry = HotKeyRegistry::make([this](char letter) {
        // Reached on the main loop, through a key's destructor.
        if (const auto grabbed = grabs.find(letter); grabbed != grabs.end()) {
            ungrab(grabbed->second);
            grabs.erase(grabbed);
            // Flushed at once, so other clients can take the combination without waiting for the
            // next request.
            connection.flush();
        }
    });
    std::map<char, Grab> grabs;
    std::set<char> reportedRefusals;

    // Grabs every keycode of the letter with every modifier set, all or nothing.
    std::optional<Grab> grab(char letter);
    void ungrab(const Grab& grab);
    // After a keyboard mapping change: the letters' keys and modifiers may have moved.
    void grabAgain();
    void keyPressed(xcb_keycode_t keycode);
    void reportRefusal(char letter, const std::string& why);
};

std::optional<X11GlobalHotKeyCenter::State::Grab> X11GlobalHotKeyCenter::State::grab(char letter) {
    xcb_connection_t* c = connection.get();
    // Read again on each grab, so a remapped keyboard is taken into account.
    const KeyboardMapping map(c);
    // Both cases are searched, because the letter may sit at either level of its key.
    Grab result{map.keycodesOf({lowerKeysym(letter), upperKeysym(letter)}),
                grabModifierSets(c, map)};
    if (result.keycodes.empty()) {
        reportRefusal(letter, "no key of the keyboard carries the letter");
        return std::nullopt;
    }
    std::vector<xcb_void_cookie_t> cookies;
    // Checked requests return each failure on its own cookie instead of the event queue; a
    // keyboard with two P keys and four modifier sets sends eight requests.
    for (const xcb_keycode_t keycode : result.keycodes) {
        for (const std::uint16_t modifiers : result.modifierSets) {
            cookies.push_back(xcb_grab_key_checked(c, 0, connection.root(), modifiers, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    std::string why;
    // Every cookie is checked, and the message keeps the last error seen.
    for (const xcb_void_cookie_t cookie : cookies) {
        if (XcbReply<xcb_generic_error_t> error{xcb_request_check(c, cookie)}) {
            refused = true;
            why = error->error_code == kBadAccess
                      ? "another application holds the combination"
                      : "the X server refused it (error " + std::to_string(error->error_code) + ")";
        }
    }
    if (refused) {
        // Ours would fire only in some lock states; none is clearer than some.
        ungrab(result);
        connection.flush();
        reportRefusal(letter, why);
        return std::nullopt;
    }
    return result;
}

void X11GlobalHotKeyCenter::State::ungrab(const Grab& grab) {
    for (const xcb_keycode_t keycode : grab.keycodes) {
        for (const std::uint16_t modifiers : grab.modifierSets) {
            xcb_ungrab_key(connection.get(), keycode, connection.root(), modifiers);
        }
    }
}

void X11GlobalHotKeyCenter::State::grabAgain() {
    for (auto it = grabs.begin(); it != grabs.end();) {
        ungrab(it->second);
        // The old grab is released first; grab() then uses the current mapping and modifiers.
        if (auto again = grab(it->first)) {
            it->second = std::move(*again);
            ++it;
        } else {
            // A letter that cannot be grabbed again leaves grabs, so its keys stop firing, and
            // when they go the release callback finds nothing to undo.
            it = grabs.erase(it);
        }
    }
    connection.flush();
}

void X11GlobalHotKeyCenter::State::keyPressed(xcb_keycode_t keycode) {
    for (const auto& [letter, grabbed] : grabs) {
        for (const xcb_keycode_t k : grabbed.keycodes) {
            if (k == keycode) {
                registry->fire(letter);
                return;
            }
        }
    }
}

void X11GlobalHotKeyCenter::State::reportRefusal(char letter, const std::string& why) {
    // reportedRefusals is never cleared, so each letter is logged at most once in the center's
    // life, however often it is refused.
    if (reportedRefusals.insert(letter).second && log) {
        log->error("global hot key " + hotKeyDisplayText(letter) + " is not available: " + why);
    }
}

X11GlobalHotKeyCenter::X11GlobalHotKeyCenter(const std::string& displayName,
                                             fnd::MainLoop& mainLoop,
                                             std::shared_ptr<fnd::LogProtocol> log)
    : state_(std::make_shared<State>(displayName, mainLoop, std::move(log))) {
    if (state_->wakeUp < 0) {
        throw rrc::X11Error("cannot create an eventfd for the hot keys");
    }
    xcb_connection_t* c = state_->connection.get();
    // With detectable auto-repeat a held key sends presses without releases in between, so a
    // repeat can be told from a new press.
    if (state_->connection.hasExtension(&xcb_xkb_id)) {
        XcbReply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
            c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
        if (use && use->supported) {
            const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
            // Only the flag's effect on the server matters; the reply is freed unread.
            std::free(xcb_xkb_per_client_flags_reply(
                c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
                nullptr));
        }
    }
    reader_ = std::thread([this] { readEvents(); });
}

X11GlobalHotKeyCenter::~X11GlobalHotKeyCenter() {
    // Cleared first, so presses or mapping changes already queued on the main loop do nothing.
    state_->alive = false;
    for (const auto& [letter, grabbed] : state_->grabs) {
        state_->ungrab(grabbed);
    }
    state_->grabs.clear();
    // Keys that outlive the center then find no entry and call nothing back.
    state_->registry->forgetKeys();
    state_->connection.flush();
    // The stop flag is set before the write, so the woken reader sees it and leaves its loop.
    state_->stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(state_->wakeUp, &one, sizeof one);
    reader_.join();
}

std::unique_ptr<GlobalHotKeyProtocol> X11GlobalHotKeyCenter::registerHotKey(char letter) {
    const char upper = hotKeyLetter(letter);
    // A letter that is already grabbed needs no new grab: the new key shares it.
    bool registered = state_->grabs.count(upper) != 0;
    if (!registered) {
        // A refused letter is not stored, so the next registration of it tries the grab again.
        if (auto grabbed = state_->grab(upper)) {
            state_->grabs.emplace(upper, std::move(*grabbed));
            state_->connection.flush();
            registered = true;
        }
    }
    return state_->registry->makeKey(upper, registered);
}

void X11GlobalHotKeyCenter::readEvents() {
    // The reader's own reference keeps State alive for as long as this thread and the tasks it
    // queues need it.
    const std::shared_ptr<State> state = state_;
    xcb_connection_t* c = state->connection.get();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {state->wakeUp, POLLIN, 0}};
    // Keys held down right now and the server time of their last press (reader thread only):
    // a press of a held key is its auto-repeat. A key whose release never came (the grab was
    // renewed while it was down) counts as released once it has been quiet longer than any
    // repeat delay.
    std::map<xcb_keycode_t, xcb_timestamp_t> down;
    constexpr xcb_timestamp_t kRepeatWindowMs = 2000;
    while (!state->stopping) {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            // The mask drops the flag that marks events sent by another client.
            switch (event->response_type & 0x7f) {
                case XCB_KEY_PRESS: {
                    const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event.get());
                    const auto held = down.find(press->detail);
                    // With detectable auto-repeat a held key sends presses without releases: after
                    // a press at 1000 ms, a press at 1030 ms is a repeat, while a press at 3500 ms
                    // counts as new even if its release never arrived.
                    const bool repeat =
                        held != down.end() && press->time - held->second < kRepeatWindowMs;
                    // Updated on repeats too, so the window runs from the latest press.
                    down[press->detail] = press->time;
                    if (!repeat) {
                        // The captured state keeps the task valid after the center is gone, and
                        // alive then stops it.
                        state->mainLoop.async([state, keycode = press->detail] {
                            if (state->alive) {
                                state->keyPressed(keycode);
                            }
                        });
                    }
                    break;
                }
                case XCB_KEY_RELEASE:
                    down.erase(reinterpret_cast<xcb_key_release_event_t*>(event.get())->detail);
                    break;
                case XCB_MAPPING_NOTIFY:
                    // The regrab runs on the main loop, where grabs is kept.
                    state->mainLoop.async([state] {
                        if (state->alive) {
                            state->grabAgain();
                        }
                    });
                    break;
                default:
                    break;
            }
        }
        // A broken connection ends the reader; otherwise poll sleeps until the server sends
        // something or the destructor writes to the eventfd.
        if (state->connection.hasError()) {
            return;
        }
        ::poll(fds, 2, -1);
    }
}

}  // namespace mw
