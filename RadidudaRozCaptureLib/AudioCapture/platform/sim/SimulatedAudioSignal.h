#pragma once

#include <cstdint>
#include <vector>

namespace rrc {

// What a simulated source delivers while a stream records from it: buffers of `bufferFrames`
// frames, each arriving `deliveryLatencySeconds` after its last sample was captured. Every
// channel carries a continuous 1 kHz sine whose RMS is the channel's amplitude, so a buffer
// of whole periods (480 frames at 48 kHz are ten) reads 20 * log10(amplitude) dB on the level
// meter, and an encoder keeps the tone.
//
// THREADING CONTRACT: plain value.
struct SimulatedAudioSignal {
    static constexpr double kToneHertz = 1000.0;

    int sampleRate = 48000;
    int channelCount = 2;
    std::int64_t bufferFrames = 480;
    double deliveryLatencySeconds = 0.005;
    // RMS of each channel's tone (1.0 = full-scale RMS); missing channels are silent.
    std::vector<float> channelAmplitudes = {0.5F, 0.5F};

    double bufferSeconds() const {
        return static_cast<double>(bufferFrames) / static_cast<double>(sampleRate);
    }
};

}  // namespace rrc
