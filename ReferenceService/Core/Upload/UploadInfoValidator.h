#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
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

// Checks the body of create-recording (an UploadInfoDto). Unknown keys are ignored. A file name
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

    // "video", "audio", "mouse_path", "input_events", "screenshot", "preview", "cursor".
    static bool isKnownFileType(const std::string& type);
};

}  // namespace mws
