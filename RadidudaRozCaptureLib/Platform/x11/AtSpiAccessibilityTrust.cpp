/*
 * Decides accessibility trust by reaching the AT-SPI bus over sd-bus. One session-bus call asks
 * org.a11y.Bus for the accessibility bus address, then a fresh bus tries to connect there. A
 * failure at any step yields false, and the unique_ptr deleters release every connection and
 * reply.
 */
#include "RadidudaRozCaptureLib/Platform/x11/AtSpiAccessibilityTrust.h"

#include <systemd/sd-bus.h>

#include <memory>
#include <optional>
#include <string>

namespace rrc {

namespace {

struct BusUnref {
    // Flushes pending messages before closing the bus and dropping the reference.
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusPtr = std::unique_ptr<sd_bus, BusUnref>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

std::optional<std::string> accessibilityBusAddress() {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) {
        return std::nullopt;
    }
    const BusPtr session(raw);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* rawReply = nullptr;
    const int result = sd_bus_call_method(session.get(), "org.a11y.Bus", "/org/a11y/bus",
                                          "org.a11y.Bus", "GetAddress", &error, &rawReply, "");
    // Freed on both paths, since a failed call may fill the error.
    sd_bus_error_free(&error);
    if (result < 0) {
        return std::nullopt;
    }
    const MessagePtr reply(rawReply);
    const char* address = nullptr;
    // An empty address counts as no accessibility bus; the string is copied before the reply that
    // owns it is released.
    if (sd_bus_message_read(reply.get(), "s", &address) < 0 || address == nullptr ||
        *address == '\0') {
        return std::nullopt;
    }
    return std::string(address);
}

bool canConnect(const std::string& address) {
    sd_bus* raw = nullptr;
    if (sd_bus_new(&raw) < 0) {
        return false;
    }
    const BusPtr bus(raw);
    // Marking the bus as a client makes sd_bus_start perform the client handshake, so success
    // means the bus accepted the connection.
    return sd_bus_set_address(bus.get(), address.c_str()) >= 0 &&
           sd_bus_set_bus_client(bus.get(), 1) >= 0 && sd_bus_start(bus.get()) >= 0;
}

}  // namespace

bool AtSpiAccessibilityTrust::isProcessTrusted(bool /*prompt*/) const {
    const std::optional<std::string> address = accessibilityBusAddress();
    return address && canConnect(*address);
}

}  // namespace rrc
