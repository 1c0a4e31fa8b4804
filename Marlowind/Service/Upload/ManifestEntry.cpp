/*
 * Reads a manifest, a JSON array of file entries, into ManifestEntry values, and turns every
 * failure into a runtime_error whose text names the manifest and the problem. parse converts all
 * entries first and only then checks each entry's type and file name, so a malformed entry is
 * reported before any unknown type or bad name.
 */
#include "Marlowind/Service/Upload/ManifestEntry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace mw {
namespace {

// A missing key and an explicit null both leave the field empty. For integer fields the number
// must be whole and inside T's range, so 1.5, -1 for an unsigned T, or 70000 for a 16-bit T throws
// range_error instead of being narrowed; other types rely on get<T> to throw on a mistyped value.
template <class T>
void readOptional(const nlohmann::json& json, const char* key, std::optional<T>& value) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) {
        value.reset();
        return;
    }
    if constexpr (std::is_integral_v<T>) {
        // A fraction or a number past the type's range would be cut to fit (or worse).
        const bool fits = (found->is_number_unsigned() &&
                           found->get<std::uint64_t>() <=
                               static_cast<std::uint64_t>(std::numeric_limits<T>::max())) ||
                          (found->is_number_integer() && !found->is_number_unsigned() &&
                           found->get<std::int64_t>() >=
                               static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                           found->get<std::int64_t>() <=
                               static_cast<std::int64_t>(std::numeric_limits<T>::max()));
        if (!fits) {
            throw std::range_error(std::string(key) + " is not a whole number in range");
        }
    }
    value = found->get<T>();
}

// "(line 3, column 7)" of the byte the parser stopped at (counted from 1); "(it is empty)"
// when there is nothing but white space.
std::string placeOf(const std::string& text, std::size_t byte) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        return "(it is empty)";
    }
    // The byte is clamped to the text's length so the scan cannot run past the end.
    const std::size_t offset = std::min(byte, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i + 1 < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "(line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart) + ")";
}

// A name is plain when it is not empty, is not . or .., and has no slash or NUL. The search set is
// built with its length because a bare "/\0" literal would end at the NUL and search for the slash
// alone.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

// Each type word is matched exactly and case-sensitively against the seven known words.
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
    // filename and type are required: at() throws when either is missing, and get_to throws when
    // either is not a string. Every other field is optional.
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
    // The whole manifest is read as text, and a file that cannot be opened becomes a runtime_error
    // naming its path.
    std::ifstream input(path);
    if (!input) {
        throw std::runtime_error("cannot read the manifest " + path.string());
    }
    std::stringstream text;
    text << input.rdbuf();
    return parse(text.str(), path.string());
}

std::vector<ManifestEntry> ManifestEntry::parse(std::string_view text, const std::string& source) {
    const std::string name = "the manifest " + source;
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // The parser's byte position is turned into a line and column for the message.
        throw std::runtime_error(name + " is not JSON " + placeOf(std::string(text), error.byte));
    } catch (const nlohmann::json::out_of_range&) {
        // A number like 1e999: valid JSON, but no double holds it.
        throw std::runtime_error(name + " holds a number too large to read");
    }
    if (!json.is_array()) {
        throw std::runtime_error(name + " is not a JSON array of file entries");
    }
    std::vector<ManifestEntry> entries;
    // Entries are numbered from 1 in the messages, and any exception raised while converting one,
    // including readOptional's range_error, becomes a single message for that entry.
    for (std::size_t i = 0; i < json.size(); ++i) {
        try {
            entries.push_back(json[i].get<ManifestEntry>());
        } catch (const std::exception&) {  // a missing or mistyped field, or a number out of range
            throw std::runtime_error(name + ": entry " + std::to_string(i + 1) +
                                     " is not a file entry (an object with the texts "
                                     "\"filename\" and \"type\" and whole numbers)");
        }
    }
    // Within each entry the type is checked before the name, so an entry wrong in both is reported
    // for its type.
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
