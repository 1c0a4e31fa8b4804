/*
 * Implements the secret store on libsecret's synchronous calls, with each item matched by a
 * "service" and an "account" attribute under one schema. connect first checks that a session bus
 * exists, without starting one. It then fetches the Secret Service and its default collection,
 * refusing a locked collection when no display could show the unlock prompt. store, lookup and
 * remove each pass the schema and both attributes. They wrap the returned GError and password in
 * unique_ptr handles so these are released on every path, and any error libsecret reports becomes
 * false or nullopt.
 */
#include "Marlowind/Service/Keychain/libsecret/LibsecretSecretStore.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace mw {
namespace {

// The attributes that find an item, as the keychain's service and account.
const SecretSchema& genericPasswordSchema() {
    // With SECRET_SCHEMA_NONE the schema name takes part in matching, so items with the same
    // attributes under another schema are not found. The entry with a null name ends the attribute
    // list.
    static const SecretSchema schema = {"com.marlowind.recorder.GenericPassword",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return schema;
}

// These deleters let unique_ptr release a GError, a GObject reference or a libsecret password with
// the matching function when the handle leaves scope.
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using ObjectHandle = std::unique_ptr<T, ObjectDeleter>;

// secret_password_free clears the password's memory before freeing it, so the secret does not
// linger on the heap.
struct PasswordDeleter {
    void operator()(gchar* password) const { secret_password_free(password); }
};

// A session bus to talk to, without letting GLib autolaunch one.
bool hasSessionBus() {
    // A non-empty DBUS_SESSION_BUS_ADDRESS is enough. Otherwise the conventional
    // $XDG_RUNTIME_DIR/bus socket is looked for, all before any GLib call, so GLib never gets to
    // autolaunch a bus.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    // The error_code overload makes an unreadable directory count as no bus instead of throwing.
    return runtimeDirectory != nullptr &&
           std::filesystem::exists(std::filesystem::path(runtimeDirectory) / "bus", error);
}

bool hasDisplay() {
    // A non-empty X11 or Wayland display variable counts as somewhere an unlock prompt can appear.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<LibsecretSecretStore> LibsecretSecretStore::connect() {
    if (!hasSessionBus()) {
        return nullptr;
    }
    // Each GError out-parameter is handed to an ErrorHandle right after the call, so it is freed
    // whether or not the call succeeded.
    GError* rawError = nullptr;
    ObjectHandle<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    ErrorHandle error(rawError);
    // A null result and a reported error are both failures, and either one makes connect give
    // nullptr.
    if (!service || error) {
        return nullptr;
    }
    // GLib requires an out-error that is null on entry. The previous pointer now belongs to the
    // handle, which releases it at the reset below.
    rawError = nullptr;
    // The collection is only inspected here and is unreferenced when connect returns. Later calls
    // address the default alias again by name.
    ObjectHandle<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &rawError));
    error.reset(rawError);
    if (!collection || error) {
        return nullptr;
    }
    if (secret_collection_get_locked(collection.get()) && !hasDisplay()) {
        return nullptr;  // its unlock prompt could never be answered
    }
    // The constructor is private, so std::make_unique cannot reach it; connect is the only shown
    // way to obtain a store.
    return std::unique_ptr<LibsecretSecretStore>(new LibsecretSecretStore());
}

bool LibsecretSecretStore::store(const std::string& service, const std::string& account,
                                 const std::string& label, const std::string& secret) {
    GError* rawError = nullptr;
    // The item goes into the default collection, and libsecret replaces an existing item with the
    // same schema and attributes. The trailing arguments are name/value pairs ended by nullptr.
    const gboolean stored = secret_password_store_sync(
        &genericPasswordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
        &rawError, "service", service.c_str(), "account", account.c_str(), nullptr);
    const ErrorHandle error(rawError);
    return stored && !error;
}

std::optional<std::string> LibsecretSecretStore::lookup(const std::string& service,
                                                        const std::string& account) const {
    GError* rawError = nullptr;
    const std::unique_ptr<gchar, PasswordDeleter> password(
        secret_password_lookup_sync(&genericPasswordSchema(), nullptr, &rawError, "service",
                                    service.c_str(), "account", account.c_str(), nullptr));
    const ErrorHandle error(rawError);
    // A missing item gives a null password without an error; both that and a reported error read
    // as nullopt.
    if (!password || error) {
        return std::nullopt;
    }
    return std::string(password.get());
}

bool LibsecretSecretStore::remove(const std::string& service, const std::string& account) {
    GError* rawError = nullptr;
    // Clearing an item that does not exist is not an error, so remove reports true when there was
    // nothing to remove. The call's boolean result is ignored and only the GError decides.
    secret_password_clear_sync(&genericPasswordSchema(), nullptr, &rawError, "service",
                               service.c_str(), "account", account.c_str(), nullptr);
    const ErrorHandle error(rawError);
    return !error;
}

}  // namespace mw
