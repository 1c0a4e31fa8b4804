#include "RadidudaRozCaptureLib/CursorTracker/TrackingDataFile.h"

namespace rrc {

std::unique_ptr<TrackingDataFile> TrackingDataFile::create(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::unique_ptr<TrackingDataFile>(new TrackingDataFile(file));
}

bool TrackingDataFile::write(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), file_.get()) == text.size();
}

}  // namespace rrc
