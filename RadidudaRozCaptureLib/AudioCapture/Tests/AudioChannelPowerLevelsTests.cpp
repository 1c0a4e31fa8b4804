/*
 * Checks averagePowerLevelsDecibels against hand-computed levels: single-channel signals of known
 * RMS, digital silence, independent channels in one interleaved buffer, and a ragged or
 * sample-less buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "RadidudaRozCaptureLib/AudioCapture/AudioChannelPowerLevels.h"

namespace rrc {
namespace {

// A one-channel 48 kHz buffer whose sample i is sampleAt(i).
AudioSampleBuffer monoBuffer(const std::function<float(int)>& sampleAt, int frames) {
    AudioSampleBuffer buffer;
    buffer.sampleRate = 48000;
    buffer.channelCount = 1;
    for (int i = 0; i < frames; ++i) {
        buffer.samples.push_back(sampleAt(i));
    }
    return buffer;
}

struct LevelCase {
    const char* name;
    std::function<float(int)> sampleAt;
    float expectedDecibels;
};

TEST(AudioChannelPowerLevels, ReadsTwentyLogTenOfTheRms) {
    // With 4800 frames the period-48 sines cover exactly 100 periods, so their mean square is
    // exactly half the squared amplitude: 0.001 gives 20·log10(0.001/√2) ≈ -63.01 dB. A constant
    // -10 squares to 100, so the sign is lost and it reads +20 dB.
    const LevelCase cases[] = {
        {"full-scale constant", [](int) { return 1.0F; }, 0.0F},
        {"half-scale alternating", [](int i) { return i % 2 == 0 ? 0.5F : -0.5F; }, -6.0206F},
        {"full-scale sine over whole periods",
         [](int i) { return static_cast<float>(std::sin(2 * std::numbers::pi * i / 48.0)); },
         -3.0103F},
        {"quiet sine",
         [](int i) {
             return static_cast<float>(0.001 * std::sin(2 * std::numbers::pi * i / 48.0));
         },
         -63.0103F},
        {"ten times full scale", [](int) { return -10.0F; }, 20.0F},
    };
    for (const auto& c : cases) {
        const auto levels = averagePowerLevelsDecibels(monoBuffer(c.sampleAt, 4800));
        ASSERT_EQ(levels.size(), 1U) << c.name;
        EXPECT_NEAR(levels[0], c.expectedDecibels, 0.01) << c.name;
    }
}

TEST(AudioChannelPowerLevels, DigitalSilenceReadsTheSilenceMarker) {
    const auto levels = averagePowerLevelsDecibels(monoBuffer([](int) { return 0.0F; }, 480));
    ASSERT_EQ(levels.size(), 1U);
    EXPECT_EQ(levels[0], kSilencePowerLevelDecibels);
    // Also pins the marker at or below the -300 dB line, below which consumers see no reading.
    EXPECT_LE(kSilencePowerLevelDecibels, -300.0F);
}

TEST(AudioChannelPowerLevels, MeasuresEveryChannelOnItsOwn) {
    AudioSampleBuffer buffer;
    buffer.sampleRate = 44100;
    buffer.channelCount = 3;
    // Interleaved frames of 1.0, 0.1 and 0.0 give RMS values of 1, 0.1 and 0, so 0 dB, -20 dB and
    // the marker.
    for (int frame = 0; frame < 100; ++frame) {
        buffer.samples.insert(buffer.samples.end(), {1.0F, 0.1F, 0.0F});
    }
    const auto levels = averagePowerLevelsDecibels(buffer);
    ASSERT_EQ(levels.size(), 3U);
    EXPECT_NEAR(levels[0], 0.0F, 1e-4);
    EXPECT_NEAR(levels[1], -20.0F, 1e-3);
    EXPECT_EQ(levels[2], kSilencePowerLevelDecibels);
}

TEST(AudioChannelPowerLevels, MalformedOrEmptyBuffers) {
    AudioSampleBuffer ragged;
    ragged.sampleRate = 48000;
    ragged.channelCount = 2;
    // Three samples over two channels is not a whole number of frames, so the buffer is malformed
    // and the result is empty.
    ragged.samples = {0.5F, 0.5F, 0.5F};
    EXPECT_TRUE(averagePowerLevelsDecibels(ragged).empty());

    // Well-formed but with no samples: one marker per channel rather than an empty result.
    AudioSampleBuffer empty;
    empty.sampleRate = 48000;
    empty.channelCount = 2;
    EXPECT_EQ(averagePowerLevelsDecibels(empty),
              (std::vector<float>{kSilencePowerLevelDecibels, kSilencePowerLevelDecibels}));
}

}  // namespace
}  // namespace rrc
