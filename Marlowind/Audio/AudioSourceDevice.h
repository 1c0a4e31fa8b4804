#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace mw {

// One microphone as the selection window lists it: the capture device's unique identifier
// (what the recorder opens again by id) and its human-readable name.
//
// THREADING CONTRACT: a plain value; copies may be used on any thread.
class AudioSourceDevice {
public:
    AudioSourceDevice(std::string deviceUniqueID, std::string deviceName)
        : uniqueID(std::move(deviceUniqueID)), name(std::move(deviceName)) {}

    std::string uniqueID;
    std::string name;

    friend bool operator==(const AudioSourceDevice&, const AudioSourceDevice&) = default;

    // Combines the hashes of both fields, identifier first, so equal values hash equally.
    std::size_t hashValue() const {
        std::size_t seed = std::hash<std::string>{}(uniqueID);
        seed ^= std::hash<std::string>{}(name) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

}  // namespace mw

template <>
struct std::hash<mw::AudioSourceDevice> {
    std::size_t operator()(const mw::AudioSourceDevice& device) const noexcept {
        return device.hashValue();
    }
};
