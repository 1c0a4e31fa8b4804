#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mws {

// One file of a checked upload description.
struct DescribedFile {
    std::string filename;
    std::int64_t filesize = 0;
    std::string type;
    std::string metadataJson;  // "" without metadata
};

// A checked create-recording body.
struct UploadDescription {
    std::string type;
    std::string title;
    std::string osVersion;
    std::string appVersion;
    std::vector<DescribedFile> files;  // one per distinct file name, in first-seen order
};

// Why a body was refused, for the 400 answer.
struct UploadDescriptionError {
    std::string message;
};

// Checks the body of create-recording (an UploadInfoDto). Unknown keys are ignored, and a
// file's metadata keeps only the keys the recorder writes, with values of their types
// ("recorder" with "os", "osVersion" and "appVersion" texts, "recordingType" text, the
// numbers "width", "height", "captureWidth", "captureHeight", "scaleFactor", "duration",
// "time", "id", "hotspotX", "hotspotY"), so nothing else is stored or handed out. A file name
// given twice (two clicks in one millisecond write the same screenshot twice) describes one
// file; the last entry's size and metadata win, because the last write is what is on disk.
//
// THREADING CONTRACT: pure function; callable from any thread.
class UploadInfoValidator {
public:
    static constexpr std::size_t maxFiles = 10000;
    static constexpr std::int64_t maxFileBytes = std::int64_t{1} << 40;
    static constexpr std::size_t maxTextBytes = 1024;

    static std::variant<UploadDescription, UploadDescriptionError> validate(
        const nlohmann::json& body);

    // The body as it came: refused when it is not JSON or nests arrays and objects deeper than
    // maxNestingDepth (printing or freeing a deeper value recurses once per level and would
    // run the request thread out of stack), then checked as above.
    static std::variant<UploadDescription, UploadDescriptionError> parseAndValidate(
        std::string_view body);
    static constexpr std::size_t maxNestingDepth = 32;

    // "video", "audio", "mouse_path", "input_events", "screenshot", "preview", "cursor".
    static bool isKnownFileType(const std::string& type);
};

}  // namespace mws
