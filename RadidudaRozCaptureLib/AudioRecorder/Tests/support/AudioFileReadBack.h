#pragma once

#include <string>
#include <vector>

namespace rrc::testing {

// An audio file decoded with libavformat/libavcodec, for checks on what a recorder wrote.
//
// THREADING CONTRACT: plain value.
struct AudioFileReadBack {
    std::string codecName;
    std::string profileName;
    std::string containerName;
    int sampleRate = 0;
    int channelCount = 0;
    long long bitRate = 0;
    // The length the container declares (its track duration, priming excluded).
    double containerDurationSeconds = 0.0;
    // Decoded samples of the first channel (the encoder's priming already removed by the
    // container's edit list).
    std::vector<float> firstChannel;

    // The decoded length: whole AAC frames, so up to 1023 samples (23 ms) longer than the
    // container's duration.
    double decodedSeconds() const {
        return sampleRate > 0 ? static_cast<double>(firstChannel.size()) / sampleRate : 0.0;
    }
    // RMS of the first channel between the two times.
    double rms(double fromSeconds, double toSeconds) const;
    // Time of the first sample louder than `threshold`; -1 when there is none.
    double firstSoundSeconds(float threshold) const;

    // Throws when the file cannot be opened or decoded.
    static AudioFileReadBack read(const std::string& path);
};

}  // namespace rrc::testing
