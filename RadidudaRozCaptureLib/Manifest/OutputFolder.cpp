#include "RadidudaRozCaptureLib/Manifest/OutputFolder.h"

namespace rrc::OutputFolder {

std::string cursorFileName(int cursorId) {
    return "cursor_" + std::to_string(cursorId) + ".png";
}

std::string screenshotFileName(std::int64_t timeMs) {
    return "screenshot_" + std::to_string(timeMs) + ".png";
}

std::string previewFileName(double timestampSeconds) {
    return "preview_" + std::to_string(static_cast<std::int64_t>(timestampSeconds * 1000.0)) +
           ".png";
}

std::string pathOf(std::string_view outputDirectory, std::string_view fileName) {
    std::string path(outputDirectory);
    path += '/';
    path += fileName;
    return path;
}

}  // namespace rrc::OutputFolder
