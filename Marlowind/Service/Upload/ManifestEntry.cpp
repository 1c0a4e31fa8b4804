#include "Marlowind/Service/Upload/ManifestEntry.h"

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mw {
namespace {

template <class T>
void readOptional(const nlohmann::json& json, const char* key, std::optional<T>& value) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) {
        value.reset();
    } else {
        value = found->get<T>();
    }
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

bool ManifestEntry::isKnownType(const std::string& type) {
    static const std::array<const char*, 7> known = {
        "video", "audio", "mouse_path", "input_events", "screenshot", "preview", "cursor"};
    for (const char* word : known) {
        if (type == word) {
            return true;
        }
    }
    return false;
}

void from_json(const nlohmann::json& json, ManifestEntry& entry) {
    json.at("filename").get_to(entry.filename);
    readOptional(json, "filesize", entry.filesize);
    json.at("type").get_to(entry.type);
    readOptional(json, "width", entry.width);
    readOptional(json, "height", entry.height);
    readOptional(json, "captureWidth", entry.captureWidth);
    readOptional(json, "captureHeight", entry.captureHeight);
    readOptional(json, "scaleFactor", entry.scaleFactor);
    readOptional(json, "duration", entry.duration);
    readOptional(json, "id", entry.id);
    readOptional(json, "hotspotX", entry.hotspotX);
    readOptional(json, "hotspotY", entry.hotspotY);
    readOptional(json, "time", entry.time);
}

std::vector<ManifestEntry> ManifestEntry::readFile(const std::filesystem::path& path) {
    std::ifstream input(path);
    if (!input) {
        throw std::runtime_error("cannot read the manifest " + path.string());
    }
    std::stringstream text;
    text << input.rdbuf();
    std::vector<ManifestEntry> entries;
    try {
        const nlohmann::json json = nlohmann::json::parse(text.str());
        if (!json.is_array()) {
            throw std::runtime_error("the manifest " + path.string() +
                                     " is not a JSON array of file entries");
        }
        entries = json.get<std::vector<ManifestEntry>>();
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error("the manifest " + path.string() +
                                 " is not valid: " + error.what());
    }
    for (const auto& entry : entries) {
        if (!isKnownType(entry.type)) {
            throw std::runtime_error("the manifest entry " + entry.filename +
                                     " has the unknown type \"" + entry.type + "\"");
        }
        if (!isPlainFileName(entry.filename)) {
            throw std::runtime_error("the manifest entry \"" + entry.filename +
                                     "\" is not a plain file name");
        }
    }
    return entries;
}

}  // namespace mw
