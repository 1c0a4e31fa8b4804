/*
 * Turns a create-recording body into an UploadDescription or a single error message.
 * parseAndValidate scans the raw text for nesting depth, parses it without exceptions, and hands
 * the result to validate. validate reads the four top-level texts in order, checks each file entry
 * through checkFile and folds entries with the same filename into one. Metadata is rebuilt from a
 * fixed key list by knownMetadata and kept as serialized text. The first failing check decides the
 * message, and no partial description is returned.
 */
#include "ReferenceService/Core/Upload/UploadInfoValidator.h"

#include <array>
#include <map>
#include <optional>

#include "ReferenceService/Core/Upload/FileNameRules.h"

namespace mws {
namespace {

using Result = std::variant<UploadDescription, UploadDescriptionError>;

// A missing key and a non-string get the same message, for example "\"title\" must be a string";
// the length limit counts bytes of the string, not characters.
std::optional<std::string> textField(const nlohmann::json& object, const char* key,
                                     std::string& error) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        error = std::string("\"") + key + "\" must be a string";
        return std::nullopt;
    }
    std::string value = found->get<std::string>();
    if (value.size() > UploadInfoValidator::maxTextBytes) {
        error = std::string("\"") + key + "\" is too long";
        return std::nullopt;
    }
    return value;
}

// The metadata keys the recorder writes, each only with a value of its type.
nlohmann::json knownMetadata(const nlohmann::json& metadata) {
    // Only is_number is checked, so integers and floats such as a scale factor of 2.5 pass, while
    // a number written as text ("480") is dropped.
    static const std::array<const char*, 10> numbers = {
        "width",    "height", "captureWidth", "captureHeight", "scaleFactor",
        "duration", "time",   "id",           "hotspotX",      "hotspotY"};
    nlohmann::json kept = nlohmann::json::object();
    for (const char* key : numbers) {
        auto value = metadata.find(key);
        if (value != metadata.end() && value->is_number()) {
            kept[key] = *value;
        }
    }
    auto recordingType = metadata.find("recordingType");
    if (recordingType != metadata.end() && recordingType->is_string() &&
        recordingType->get_ref<const std::string&>().size() <= UploadInfoValidator::maxTextBytes) {
        kept["recordingType"] = *recordingType;
    }
    // The recorder object is copied key by key into a fresh object, so unknown inner keys and
    // non-text values such as a numeric appVersion vanish; an empty object is still kept when none
    // of the three keys qualify.
    auto recorder = metadata.find("recorder");
    if (recorder != metadata.end() && recorder->is_object()) {
        nlohmann::json keptRecorder = nlohmann::json::object();
        for (const char* key : {"os", "osVersion", "appVersion"}) {
            auto value = recorder->find(key);
            if (value != recorder->end() && value->is_string() &&
                value->get_ref<const std::string&>().size() <= UploadInfoValidator::maxTextBytes) {
                keptRecorder[key] = *value;
            }
        }
        kept["recorder"] = keptRecorder;
    }
    return kept;
}

std::optional<DescribedFile> checkFile(const nlohmann::json& entry, std::size_t index,
                                       std::string& error) {
    std::string where = "files[" + std::to_string(index) + "]";
    if (!entry.is_object()) {
        error = where + " must be an object";
        return std::nullopt;
    }
    DescribedFile file;
    auto name = entry.find("filename");
    // A name such as "../x.mp4" fails here with a fixed message that does not echo the name.
    if (name == entry.end() || !name->is_string() ||
        !FileNameRules::isPlainFileName(name->get<std::string>())) {
        error = where + ".filename must be a plain file name";
        return std::nullopt;
    }
    file.filename = name->get<std::string>();
    auto size = entry.find("filesize");
    // A float such as 1.0 fails the integer test; 0 is allowed, and the upper bound is
    // maxFileBytes (2^40).
    if (size == entry.end() || !size->is_number_integer() || size->get<std::int64_t>() < 0 ||
        size->get<std::int64_t>() > UploadInfoValidator::maxFileBytes) {
        error = where + ".filesize must be an integer from 0 to 2^40";
        return std::nullopt;
    }
    file.filesize = size->get<std::int64_t>();
    auto type = entry.find("type");
    if (type == entry.end() || !type->is_string() ||
        !UploadInfoValidator::isKnownFileType(type->get<std::string>())) {
        error = where + ".type is not a known file type";
        return std::nullopt;
    }
    file.type = type->get<std::string>();
    auto metadata = entry.find("metadata");
    // Without metadata, metadataJson stays empty; with it, the stored text is always the filtered
    // object, so metadata with no known keys becomes "{}".
    if (metadata != entry.end()) {
        if (!metadata->is_object()) {
            error = where + ".metadata must be an object";
            return std::nullopt;
        }
        file.metadataJson = knownMetadata(*metadata).dump();
    }
    return file;
}

// Whether the text nests arrays and objects deeper than `limit`; strings are skipped.
bool nestsDeeperThan(std::string_view text, std::size_t limit) {
    // Depth is counted on the raw text so the limit holds before the parser builds anything.
    // Inside a string, a backslash skips the next character, so an escaped quote does not end the
    // string. Example: 40 '[' in a row reach depth 33 and return true.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (inString) {
            if (character == '\\') {
                ++index;
            } else if (character == '"') {
                inString = false;
            }
        } else if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

Result UploadInfoValidator::parseAndValidate(std::string_view body) {
    if (nestsDeeperThan(body, maxNestingDepth)) {
        return UploadDescriptionError{"the body nests deeper than 32 levels"};
    }
    // With no callback and exceptions off, malformed JSON comes back as a discarded value instead
    // of throwing.
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) {
        return UploadDescriptionError{"the body is not JSON"};
    }
    return validate(parsed);
}

bool UploadInfoValidator::isKnownFileType(const std::string& type) {
    static const std::array<const char*, 7> known = {
        "video", "audio", "mouse_path", "input_events", "screenshot", "preview", "cursor"};
    for (const char* word : known) {
        if (type == word) {
            return true;
        }
    }
    return false;
}

Result UploadInfoValidator::validate(const nlohmann::json& body) {
    if (!body.is_object()) {
        return UploadDescriptionError{"the body must be a JSON object"};
    }
    std::string error;
    UploadDescription description;
    auto type = textField(body, "type", error);
    // Each field is read only if the one before succeeded, so error holds the first failure's
    // message; testing appVersion alone is enough because it is set only when all four were.
    auto title = type ? textField(body, "title", error) : std::nullopt;
    auto osVersion = title ? textField(body, "osVersion", error) : std::nullopt;
    auto appVersion = osVersion ? textField(body, "appVersion", error) : std::nullopt;
    if (!appVersion) {
        return UploadDescriptionError{error};
    }
    description.type = *type;
    description.title = *title;
    description.osVersion = *osVersion;
    description.appVersion = *appVersion;

    auto files = body.find("files");
    if (files == body.end() || !files->is_array() || files->empty()) {
        return UploadDescriptionError{"\"files\" must be a non-empty array"};
    }
    if (files->size() > maxFiles) {
        return UploadDescriptionError{"\"files\" lists more than 10000 files"};
    }
    std::map<std::string, std::size_t> indexByName;
    for (std::size_t i = 0; i < files->size(); ++i) {
        std::optional<DescribedFile> file = checkFile((*files)[i], i, error);
        if (!file) {
            return UploadDescriptionError{error};
        }
        // indexByName maps a filename to its slot in files. A repeated name overwrites that slot,
        // so the order follows first appearance and the data follows the last entry. Example:
        // screenshot_5.png given with sizes 10 and then 12 becomes one file of size 12 in the
        // first entry's position.
        auto [found, inserted] = indexByName.emplace(file->filename, description.files.size());
        if (inserted) {
            description.files.push_back(std::move(*file));
        } else {
            description.files[found->second] = std::move(*file);
        }
    }
    return description;
}

}  // namespace mws
