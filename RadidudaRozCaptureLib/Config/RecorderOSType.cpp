#include "RadidudaRozCaptureLib/Config/RecorderOSType.h"

namespace rrc {

std::string_view rawValue(RecorderOSType type) {
    switch (type) {
        case RecorderOSType::mac:
            return "MAC";
        case RecorderOSType::windows:
            return "WIN";
        case RecorderOSType::linuxOS:
            return "LNX";
    }
    return "LNX";
}

std::optional<RecorderOSType> recorderOSTypeFromRawValue(std::string_view raw) {
    for (const RecorderOSType type :
         {RecorderOSType::mac, RecorderOSType::windows, RecorderOSType::linuxOS}) {
        if (rawValue(type) == raw) {
            return type;
        }
    }
    return std::nullopt;
}

}  // namespace rrc
