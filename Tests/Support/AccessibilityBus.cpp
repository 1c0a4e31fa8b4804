/*
 * Starts the AT-SPI bus launcher as a child process on the given session bus and blocks until the
 * name org.a11y.Bus has an owner there. nameHasOwner opens a fresh connection for each query and
 * asks the bus daemon through NameHasOwner, which reports ownership without starting anything.
 * Stopping the launcher is left to the ChildProcess held in launcher_.
 */
#include "Tests/Support/AccessibilityBus.h"

#include "Tests/Support/Waiting.h"

#include <gio/gio.h>

#include <stdexcept>

namespace testsupport {

namespace {

constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";

}  // namespace

AccessibilityBus::AccessibilityBus(const std::string& sessionBusAddress,
                                   const std::map<std::string, std::string>& environment) {
    ChildProcess::Options launcher;
    launcher.arguments = {kBusLauncher, "--launch-immediately"};
    launcher.environment = environment;
    // Overrides any DBUS_SESSION_BUS_ADDRESS in `environment`, so the launcher always registers on
    // the private session bus.
    launcher.environment["DBUS_SESSION_BUS_ADDRESS"] = sessionBusAddress;
    launcher.captureStdout = false;
    launcher.captureStderr = false;
    launcher_ = std::make_unique<ChildProcess>(launcher);
    // If the name never appears, the exception leaves the constructor after launcher_ was fully
    // built, so the unique_ptr is still destroyed and the launcher is ended.
    if (!waitFor([&] { return nameHasOwner(sessionBusAddress, "org.a11y.Bus"); })) {
        throw std::runtime_error("the AT-SPI bus launcher did not come up");
    }
}

AccessibilityBus::~AccessibilityBus() = default;

bool AccessibilityBus::nameHasOwner(const std::string& busAddress, const char* name) {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    // A connection error is discarded and reported as "no owner", so a bus that is not up yet just
    // makes the wait try again.
    g_clear_error(&error);
    if (bus == nullptr) {
        return false;
    }
    // Waits at most 1000 ms for the reply, whose expected type is a single boolean.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        1000, nullptr, &error);
    g_clear_error(&error);
    gboolean owned = FALSE;
    if (reply != nullptr) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    // Each query closes and releases its connection, so repeated polling does not pile up
    // connections.
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return owned != FALSE;
}

}  // namespace testsupport
