/*
 * Reads and writes boolean GSettings keys only after checking that the schema is installed and the
 * key exists with a boolean type. settingsWithBoolKey does all the checking and returns an owning
 * GSettings, or null. boolValue turns that null into nullopt and setBool turns it into false. A
 * key that exists but cannot be written makes setBool throw.
 */
#include "Marlowind/DesktopPreparation/platform/gio/GioDesktopSettings.h"

#include <gio/gio.h>

#include <memory>

namespace mw {
namespace {

// Deleters that give each GLib reference back with its own unref call.
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct KeyUnref {
    void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
};
struct ObjectUnref {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};

// The settings of `schema` when it is installed and has a boolean `key`.
std::unique_ptr<GSettings, ObjectUnref> settingsWithBoolKey(const std::string& schema,
                                                            const std::string& key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return nullptr;
    }
    const std::unique_ptr<GSettingsSchema, SchemaUnref> found(
        g_settings_schema_source_lookup(source, schema.c_str(), TRUE));
    if (!found || !g_settings_schema_has_key(found.get(), key.c_str())) {
        return nullptr;
    }
    const std::unique_ptr<GSettingsSchemaKey, KeyUnref> schemaKey(
        g_settings_schema_get_key(found.get(), key.c_str()));
    // A key of another type, such as a string choice, counts as absent.
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey.get()),
                              G_VARIANT_TYPE_BOOLEAN)) {
        return nullptr;
    }
    return std::unique_ptr<GSettings, ObjectUnref>(
        g_settings_new_full(found.get(), nullptr, nullptr));
}

}  // namespace

std::optional<bool> GioDesktopSettings::boolValue(const std::string& schema,
                                                  const std::string& key) {
    const auto settings = settingsWithBoolKey(schema, key);
    if (!settings) {
        return std::nullopt;
    }
    return g_settings_get_boolean(settings.get(), key.c_str()) != FALSE;
}

bool GioDesktopSettings::setBool(const std::string& schema, const std::string& key, bool value) {
    const auto settings = settingsWithBoolKey(schema, key);
    if (!settings) {
        return false;
    }
    // A missing key returns false above, but a present key that is locked or refuses the write is
    // an error.
    if (!g_settings_is_writable(settings.get(), key.c_str()) ||
        !g_settings_set_boolean(settings.get(), key.c_str(), value ? TRUE : FALSE)) {
        throw DesktopSettingsError("the key " + key + " of " + schema + " is not writable");
    }
    // Flushes pending writes, so another process reading the store sees the value at once.
    g_settings_sync();
    return true;
}

}  // namespace mw
