#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

    // The type words a manifest holds.
    static bool isKnownType(const std::string& type);
    // A manifest file: a JSON array of entries. Throws std::runtime_error with a one-line
    // reason when the file cannot be read, is not such an array, or an entry has an unknown
    // type or a file name with a folder part.
    static std::vector<ManifestEntry> readFile(const std::filesystem::path& path);
};

// Throws nlohmann::json::exception when a required key is missing or a value mistyped.
void from_json(const nlohmann::json& json, ManifestEntry& entry);

}  // namespace mw
