/*
 * Writes a file's metadata as a JSON object holding only the members that are set, in a fixed key
 * order, with the recording type written as its word.
 */
#include "Marlowind/Service/UploadFileInfoMetadataDto.h"

namespace mw {
namespace {

// An absent optional leaves no key at all rather than a null value.
template <typename T>
void putIfPresent(nlohmann::ordered_json& json, const char* key, const std::optional<T>& value) {
    if (value) {
        json[key] = *value;
    }
}

}  // namespace

std::string_view wireName(UploadFileInfoMetadataDto::RecordingType type) {
    using RecordingType = UploadFileInfoMetadataDto::RecordingType;
    switch (type) {
        case RecordingType::display:
            return "display";
        case RecordingType::window:
            return "window";
        case RecordingType::area:
            return "area";
        case RecordingType::device:
            return "device";
    }
    // Reached only for a value outside the four enumerators; such a value goes out as "display".
    return "display";
}

void to_json(nlohmann::ordered_json& json, const UploadFileInfoMetadataDto& metadata) {
    json = nlohmann::ordered_json::object();
    putIfPresent(json, "recorder", metadata.recorder);
    if (metadata.recordingType) {
        // The enum goes out as its word, so RecordingType::window becomes "window" and not the
        // number 1.
        json["recordingType"] = wireName(*metadata.recordingType);
    }
    putIfPresent(json, "width", metadata.width);
    putIfPresent(json, "height", metadata.height);
    putIfPresent(json, "captureWidth", metadata.captureWidth);
    putIfPresent(json, "captureHeight", metadata.captureHeight);
    putIfPresent(json, "scaleFactor", metadata.scaleFactor);
    putIfPresent(json, "duration", metadata.duration);
    putIfPresent(json, "time", metadata.time);
    putIfPresent(json, "id", metadata.id);
    putIfPresent(json, "hotspotX", metadata.hotspotX);
    putIfPresent(json, "hotspotY", metadata.hotspotY);
}

}  // namespace mw
