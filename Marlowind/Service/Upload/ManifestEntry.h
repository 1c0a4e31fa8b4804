#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mw {

// One entry of a recording's manifest as the capture library writes it in JSON (the keys of
// its FileInfo), read here so that the upload does not depend on the capture library's types.
//
// THREADING CONTRACT: plain value; no shared state.
struct ManifestEntry {
    std::string filename;
    std::optional<std::int64_t> filesize;
    std::string type;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> captureWidth;
    std::optional<int> captureHeight;
    std::optional<int> scaleFactor;
    std::optional<std::int64_t> duration;
    std::optional<int> id;
    std::optional<int> hotspotX;
    std::optional<int> hotspotY;
    std::optional<std::int64_t> time;

    bool operator==(const ManifestEntry&) const = default;

    // The manifest's own file inside a recording's folder; it describes the other files and
    // is never uploaded itself.
    static constexpr const char* kFileName = "manifest.json";

    // The type words a manifest holds.
    static bool isKnownType(const std::string& type);
    // A manifest file: a JSON array of entries. Throws std::runtime_error with one plain line
    // naming the file and what is wrong (not JSON, with the line and column; not an array; an
    // entry that is no file entry, has an unknown type or a file name with a folder part).
    static std::vector<ManifestEntry> readFile(const std::filesystem::path& path);
    // The same for the manifest's text; `source` names it in the messages.
    static std::vector<ManifestEntry> parse(std::string_view text, const std::string& source);
};

// Throws nlohmann::json::exception when a required key is missing or a value mistyped.
void from_json(const nlohmann::json& json, ManifestEntry& entry);

}  // namespace mw
