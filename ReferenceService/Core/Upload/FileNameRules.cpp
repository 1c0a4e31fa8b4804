/*
 * Accepts a name only if it is nonempty, at most 255 bytes, not "." or "..", and free of slashes,
 * backslashes and control bytes.
 */
#include "ReferenceService/Core/Upload/FileNameRules.h"

namespace mws {

bool FileNameRules::isPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > maxBytes || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

}  // namespace mws
