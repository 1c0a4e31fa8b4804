#include "RadidudaRozCaptureLib/Input/platform/sim/SimulatedPointer.h"

namespace rrc {

CursorImage SimulatedPointer::pattern(int seed, int size, fnd::Point hotSpot) {
    CursorImage image;
    image.widthPixels = size;
    image.heightPixels = size;
    image.hotSpotPixels = hotSpot;
    image.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (std::size_t i = 0; i < image.rgba.size(); ++i) {
        image.rgba[i] =
            static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 31) & 0xFF);
    }
    return image;
}

std::optional<CursorImage> SimulatedPointer::loadCursor(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (const auto it = theme_.find(name); it != theme_.end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

}  // namespace rrc
