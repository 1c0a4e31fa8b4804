/*
 * Computes one decibel level per channel from an interleaved buffer. A single pass adds up each
 * channel's sum of squares, then each sum becomes 20·log10 of its RMS, floored at the silence
 * marker.
 */
#include "RadidudaRozCaptureLib/AudioCapture/AudioChannelPowerLevels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rrc {

std::vector<float> averagePowerLevelsDecibels(const AudioSampleBuffer& buffer) {
    if (!buffer.isWellFormed()) {
        return {};
    }
    const auto channels = static_cast<std::size_t>(buffer.channelCount);
    const auto frames = static_cast<std::size_t>(buffer.frameCount());
    // Sums in double: a second of 48 kHz audio adds 48000 squares, too many for float.
    std::vector<double> sumOfSquares(channels, 0.0);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (std::size_t channel = 0; channel < channels; ++channel) {
            // Interleaved layout: in a 3-channel buffer, frame 2 starts at sample 6.
            const double sample = buffer.samples[frame * channels + channel];
            sumOfSquares[channel] += sample * sample;
        }
    }
    std::vector<float> levels(channels, kSilencePowerLevelDecibels);
    // With no frames the division below would be by zero, so every channel keeps the silence
    // marker.
    if (frames == 0) {
        return levels;
    }
    for (std::size_t channel = 0; channel < channels; ++channel) {
        const double rms = std::sqrt(sumOfSquares[channel] / static_cast<double>(frames));
        // A zero RMS has no logarithm. The clamp also holds tiny levels at the marker: an RMS of
        // 1e-25 would read -500 dB and becomes -400.
        if (rms > 0.0) {
            levels[channel] =
                std::max(static_cast<float>(20.0 * std::log10(rms)), kSilencePowerLevelDecibels);
        }
    }
    return levels;
}

}  // namespace rrc
