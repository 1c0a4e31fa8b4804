#include "RadidudaRozCaptureLib/CursorTracker/TrackingDataFile.h"

#include "Foundation/System/PrivateFile.h"

#include <system_error>

namespace rrc {

std::unique_ptr<TrackingDataFile> TrackingDataFile::create(const std::string& path) {
    // What the user typed and where the pointer went: readable by this user only.
    std::FILE* file = nullptr;
    try {
        file = fnd::PrivateFile::openStreamForWriting(path).release();
    } catch (const std::system_error&) {
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::unique_ptr<TrackingDataFile>(new TrackingDataFile(file));
}

bool TrackingDataFile::write(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), file_.get()) == text.size();
}

}  // namespace rrc
