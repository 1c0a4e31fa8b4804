#pragma once

#include <vector>

#include "RadidudaRozCaptureLib/AudioCapture/AudioSampleBuffer.h"

namespace rrc {

// The level a buffer of pure digital silence reads (the RMS is zero, so the logarithm has no
// finite value). Consumers treat anything at or below -300 dB as "no reading".
inline constexpr float kSilencePowerLevelDecibels = -400.0F;

// The average power of every channel of `buffer`, in decibels relative to full scale: 20 *
// log10 of the root mean square of the channel's samples, so a constant full-scale signal
// reads 0 dB and a sine of amplitude 1.0 reads about -3 dB. Samples above full scale give
// positive levels. A channel without samples, or of pure silence, reads
// kSilencePowerLevelDecibels. One value per channel, in channel order; empty for a malformed
// buffer.
//
// THREADING CONTRACT: pure function; callable from any thread.
std::vector<float> averagePowerLevelsDecibels(const AudioSampleBuffer& buffer);

}  // namespace rrc
