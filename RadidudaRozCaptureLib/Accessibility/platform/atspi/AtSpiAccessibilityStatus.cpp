/*
 * Reports and switches on Linux desktop accessibility over D-Bus with GLib's GIO. Each public
 * query opens a private session-bus connection, asks the bus launcher (org.a11y.Bus) one question
 * with a deadline, and closes the connection again through ConnectionPtr. Failed calls never
 * raise: every GError is dropped and the empty result turns into an absent or false answer.
 * busState and isProcessTrusted combine reachability and IsEnabled, and enable sets IsEnabled
 * through the launcher and the GNOME setting before reading IsEnabled back.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibilityStatus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

namespace rrc {

namespace {

constexpr const char* kLauncherName = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kGnomeInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* kGnomeAccessibilityKey = "toolkit-accessibility";

// Deleter for ConnectionPtr: closes the connection synchronously before dropping the reference, so
// each query leaves no open connection behind; unique_ptr skips it for a null connection.
struct ConnectionClose {
    void operator()(GDBusConnection* connection) const {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, ConnectionClose>;

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// A private connection (never the process-wide shared one, whose address is fixed at its first
// use) to the bus at `address`.
ConnectionPtr connectTo(const char* address) {
    GError* error = nullptr;
    // AUTHENTICATION_CLIENT plus MESSAGE_BUS_CONNECTION make this a client of a message bus,
    // registered on it, not a peer-to-peer link; any failure yields null and an empty
    // ConnectionPtr.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    return ConnectionPtr(connection);
}

ConnectionPtr sessionBus() {
    GError* error = nullptr;
    // Resolves the session bus's address first, so connectTo can open a private connection to it
    // rather than the shared one.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    if (address == nullptr) {
        return nullptr;
    }
    ConnectionPtr connection = connectTo(address);
    g_free(address);
    return connection;
}

VariantPtr callLauncher(GDBusConnection* bus, const char* interface, const char* method,
                        GVariant* parameters, const GVariantType* replyType,
                        std::chrono::milliseconds timeout) {
    GError* error = nullptr;
    // The floating `parameters` variant is consumed by the call; `replyType` makes a reply of
    // another type count as a failure, and a null reply becomes an empty VariantPtr.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kLauncherName, kLauncherPath, interface, method, parameters, replyType,
        G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(timeout.count()), nullptr, &error);
    g_clear_error(&error);
    return VariantPtr(reply);
}

void enableGnomeSetting() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return;
    }
    // Recursive lookup (TRUE) also finds the schema in parent sources; a desktop without the GNOME
    // schema just skips this step.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeInterfaceSchema, TRUE);
    if (schema == nullptr) {
        return;
    }
    // Only a schema that knows the key: GSettings aborts the process on an unknown one.
    if (g_settings_schema_has_key(schema, kGnomeAccessibilityKey)) {
        const std::unique_ptr<GSettings, ObjectUnref> settings(
            g_settings_new_full(schema, nullptr, nullptr));
        g_settings_set_boolean(settings.get(), kGnomeAccessibilityKey, TRUE);
        // Flushes the pending write before returning, so the setting is stored before enable reads
        // IsEnabled back.
        g_settings_sync();
    }
    g_settings_schema_unref(schema);
}

}  // namespace

AtSpiAccessibilityStatus::AtSpiAccessibilityStatus(std::chrono::milliseconds callTimeout)
    : callTimeout_(callTimeout) {}

std::optional<std::string> AtSpiAccessibilityStatus::busAddress() const {
    // A non-empty $AT_SPI_BUS_ADDRESS wins without any D-Bus call; an empty one falls through to
    // asking the launcher.
    if (const char* fixed = std::getenv("AT_SPI_BUS_ADDRESS"); fixed != nullptr && *fixed != 0) {
        return std::string(fixed);
    }
    const ConnectionPtr session = sessionBus();
    if (!session) {
        return std::nullopt;
    }
    const VariantPtr reply = callLauncher(session.get(), kLauncherName, "GetAddress", nullptr,
                                          G_VARIANT_TYPE("(s)"), callTimeout_);
    if (!reply) {
        return std::nullopt;
    }
    const gchar* address = nullptr;
    // "&s" borrows the string from the reply, so it is copied into a std::string while `reply` is
    // still alive.
    g_variant_get(reply.get(), "(&s)", &address);
    if (address == nullptr || *address == 0) {
        return std::nullopt;
    }
    return std::string(address);
}

bool AtSpiAccessibilityStatus::isBusReachable() const {
    const std::optional<std::string> address = busAddress();
    // Opens a connection to the accessibility bus only to prove it accepts us; ConnectionPtr
    // closes it at once.
    return address && connectTo(address->c_str()) != nullptr;
}

std::optional<bool> AtSpiAccessibilityStatus::isEnabled() const {
    const ConnectionPtr session = sessionBus();
    if (!session) {
        return std::nullopt;
    }
    // IsEnabled is read as a D-Bus property, so the reply is a variant boxed in a tuple; anything
    // but a boolean inside reads as unknown.
    const VariantPtr reply = callLauncher(session.get(), "org.freedesktop.DBus.Properties", "Get",
                                          g_variant_new("(ss)", kStatusInterface, "IsEnabled"),
                                          G_VARIANT_TYPE("(v)"), callTimeout_);
    if (!reply) {
        return std::nullopt;
    }
    GVariant* boxed = nullptr;
    g_variant_get(reply.get(), "(v)", &boxed);
    const VariantPtr value(boxed);
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) {
        return std::nullopt;
    }
    return g_variant_get_boolean(value.get()) != FALSE;
}

AtSpiAccessibilityStatus::BusState AtSpiAccessibilityStatus::busState() const {
    if (!isBusReachable()) {
        return BusState::unreachable;
    }
    // An unknown IsEnabled (launcher silent) counts as disabled once the bus itself answered.
    return isEnabled().value_or(false) ? BusState::enabled : BusState::disabled;
}

bool AtSpiAccessibilityStatus::enable() const {
    // The Set reply is ignored; success is judged only by reading IsEnabled again at the end.
    if (const ConnectionPtr session = sessionBus()) {
        callLauncher(
            session.get(), "org.freedesktop.DBus.Properties", "Set",
            g_variant_new("(ssv)", kStatusInterface, "IsEnabled", g_variant_new_boolean(TRUE)),
            nullptr, callTimeout_);
    }
    enableGnomeSetting();
    return isEnabled().value_or(false);
}

bool AtSpiAccessibilityStatus::isProcessTrusted(bool /*prompt*/) const {
    return busState() == BusState::enabled;
}

}  // namespace rrc
