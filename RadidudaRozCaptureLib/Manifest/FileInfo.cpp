#include "RadidudaRozCaptureLib/Manifest/FileInfo.h"

#include "RadidudaRozCaptureLib/Diagnostics/PrintedValue.h"

namespace rrc {

namespace {

template <class T>
void putIfPresent(nlohmann::ordered_json& json, const char* key, const std::optional<T>& value) {
    if (value) {
        json[key] = *value;
    }
}

template <class T>
void readIfPresent(const nlohmann::json& json, const char* key, std::optional<T>& value) {
    const auto it = json.find(key);
    if (it != json.end() && !it->is_null()) {
        if (!it->is_number_integer()) {
            throw nlohmann::json::type_error::create(
                302, std::string("\"") + key + "\" must be an integer", &json);
        }
        value = it->get<T>();
    }
}

template <class T>
std::string printedField(const std::optional<T>& value) {
    return value ? "Optional(" + std::to_string(*value) + ")" : "nil";
}

}  // namespace

nlohmann::ordered_json toJson(const FileInfo& info) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["filename"] = info.filename;
    putIfPresent(json, "filesize", info.filesize);
    json["type"] = info.type;
    putIfPresent(json, "width", info.width);
    putIfPresent(json, "height", info.height);
    putIfPresent(json, "captureWidth", info.captureWidth);
    putIfPresent(json, "captureHeight", info.captureHeight);
    putIfPresent(json, "scaleFactor", info.scaleFactor);
    putIfPresent(json, "duration", info.duration);
    putIfPresent(json, "id", info.id);
    putIfPresent(json, "hotspotX", info.hotspotX);
    putIfPresent(json, "hotspotY", info.hotspotY);
    putIfPresent(json, "time", info.time);
    return json;
}

nlohmann::ordered_json toJson(const std::vector<FileInfo>& infos) {
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const FileInfo& info : infos) {
        json.push_back(toJson(info));
    }
    return json;
}

FileInfo fileInfoFromJson(const nlohmann::json& json) {
    FileInfo info;
    info.filename = json.at("filename").get<std::string>();
    info.type = json.at("type").get<std::string>();
    readIfPresent(json, "filesize", info.filesize);
    readIfPresent(json, "width", info.width);
    readIfPresent(json, "height", info.height);
    readIfPresent(json, "captureWidth", info.captureWidth);
    readIfPresent(json, "captureHeight", info.captureHeight);
    readIfPresent(json, "scaleFactor", info.scaleFactor);
    readIfPresent(json, "duration", info.duration);
    readIfPresent(json, "id", info.id);
    readIfPresent(json, "hotspotX", info.hotspotX);
    readIfPresent(json, "hotspotY", info.hotspotY);
    readIfPresent(json, "time", info.time);
    return info;
}

std::string printedFileInfos(const std::vector<FileInfo>& infos) {
    std::string text = "[";
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const FileInfo& info = infos[i];
        if (i > 0) {
            text += ", ";
        }
        text += "RadidudaRozCaptureLib.FileInfo(filename: " + printedString(info.filename) +
                ", filesize: " + printedField(info.filesize) +
                ", type: " + printedString(info.type) + ", width: " + printedField(info.width) +
                ", height: " + printedField(info.height) +
                ", captureWidth: " + printedField(info.captureWidth) +
                ", captureHeight: " + printedField(info.captureHeight) +
                ", scaleFactor: " + printedField(info.scaleFactor) +
                ", duration: " + printedField(info.duration) + ", id: " + printedField(info.id) +
                ", hotspotX: " + printedField(info.hotspotX) +
                ", hotspotY: " + printedField(info.hotspotY) +
                ", time: " + printedField(info.time) + ")";
    }
    return text + "]";
}

}  // namespace rrc
