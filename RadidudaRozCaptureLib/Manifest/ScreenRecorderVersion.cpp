#include "RadidudaRozCaptureLib/Manifest/ScreenRecorderVersion.h"

#include "RadidudaRozCaptureLib/Config/RecorderOSType.h"

namespace rrc {

const ScreenRecorderVersion& ScreenRecorderVersion::current() {
    static const ScreenRecorderVersion version{std::string(rawValue(RecorderOSType::linuxOS)),
                                               "1.4.4"};
    return version;
}

nlohmann::ordered_json toJson(const ScreenRecorderVersion& version) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["os"] = version.os;
    json["version"] = version.version;
    return json;
}

}  // namespace rrc
