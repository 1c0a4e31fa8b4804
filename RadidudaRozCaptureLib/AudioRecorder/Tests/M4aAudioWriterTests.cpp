#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "RadidudaRozCaptureLib/AudioRecorder/M4aAudioWriter.h"
#include "RadidudaRozCaptureLib/AudioRecorder/Tests/support/AudioFileReadBack.h"
#include "RadidudaRozCaptureLib/Tests/TemporaryDirectory.h"

namespace rrc {
namespace {

fnd::MediaTime at(double seconds) {
    return fnd::MediaTime::fromSeconds(seconds);
}

// `seconds` of a 1 kHz sine with RMS `rms`, stereo, at `sampleRate`.
AudioSampleBuffer tone(double seconds, float rms, int sampleRate = 48000) {
    AudioSampleBuffer buffer;
    buffer.sampleRate = sampleRate;
    buffer.channelCount = 2;
    const auto frames = static_cast<int>(seconds * sampleRate);
    for (int i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(
            rms * std::numbers::sqrt2 * std::sin(2 * std::numbers::pi * 1000.0 * i / sampleRate));
        buffer.samples.insert(buffer.samples.end(), {value, value});
    }
    return buffer;
}

class M4aAudioWriterTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory folder;
    std::string path = folder.file("audio.m4a");
};

TEST_F(M4aAudioWriterTest, PlacesBuffersByTimeFillingGapsAndDroppingOverlaps) {
    M4aAudioWriter writer(path, AudioEncoderSettings{});
    EXPECT_FALSE(writer.isReadyForMoreMediaData()) << "not before the session starts";
    ASSERT_TRUE(writer.startWriting());
    writer.startSession(at(10.0));
    ASSERT_TRUE(writer.isReadyForMoreMediaData());

    // Nothing for the first 0.5 s, then 0.5 s of tone at 48 kHz, then a buffer that repeats
    // its last 0.2 s before going on for 0.5 s at another rate and level.
    ASSERT_TRUE(writer.append(tone(0.5, 0.5F), at(10.5)));
    ASSERT_TRUE(writer.append(tone(0.7, 0.2F, 44100), at(10.8)));
    writer.markAsFinished();
    EXPECT_FALSE(writer.isReadyForMoreMediaData());
    writer.endSession(at(12.0));
    writer.finishWriting();
    EXPECT_EQ(writer.status(), AudioWriterProtocol::Status::completed);

    const auto file = testing::AudioFileReadBack::read(path);
    EXPECT_NEAR(file.containerDurationSeconds, 2.0, 0.001) << "padded to the session's end";
    EXPECT_LT(file.rms(0.05, 0.45), 0.001);
    EXPECT_NEAR(file.rms(0.55, 0.95), 0.5, 0.03);
    EXPECT_NEAR(file.rms(1.05, 1.45), 0.2, 0.02) << "the overlapping head was dropped";
    EXPECT_LT(file.rms(1.55, 1.95), 0.001);
}

TEST_F(M4aAudioWriterTest, TheSessionEndCutsAudioBeyondIt) {
    M4aAudioWriter writer(path, AudioEncoderSettings{});
    writer.startWriting();
    writer.startSession(at(3.0));
    // The last buffer of a recording runs past the stop time.
    writer.append(tone(0.27, 0.5F), at(3.0));
    writer.markAsFinished();
    writer.endSession(at(3.25));
    writer.finishWriting();
    EXPECT_NEAR(testing::AudioFileReadBack::read(path).containerDurationSeconds, 0.25, 0.001);
}

// An audio file says what it is in its first box: players and the web service's checks go by
// the "M4A " brand, not the generic "isom" of a video container. The file is the user's only.
TEST_F(M4aAudioWriterTest, TheFileCarriesTheM4aBrandAndIsPrivate) {
    M4aAudioWriter writer(path, AudioEncoderSettings{});
    writer.startWriting();
    writer.startSession(at(1.0));
    writer.append(tone(0.2, 0.5F), at(1.0));
    writer.markAsFinished();
    writer.endSession(at(1.2));
    writer.finishWriting();
    std::ifstream file(path, std::ios::binary);
    char head[12] = {};
    file.read(head, sizeof head);
    EXPECT_EQ(std::string(head + 4, 4), "ftyp");
    EXPECT_EQ(std::string(head + 8, 4), "M4A ");
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(M4aAudioWriterTest, OtherSettingsOrAnUnwritableFolderFailCreation) {
    AudioEncoderSettings mono;
    mono.numberOfChannels = 1;
    EXPECT_THROW(M4aAudioWriter(path, mono), AudioWriterCreationError);
    EXPECT_THROW(M4aAudioWriter(folder.file("missing/audio.m4a"), AudioEncoderSettings{}),
                 AudioWriterCreationError);
}

}  // namespace
}  // namespace rrc

namespace rrc {
namespace {

TEST(M4aAudioWriterChannels, AMonoMicrophoneFillsBothChannelsAtFullLevel) {
    testing::TemporaryDirectory folder;
    const std::string path = folder.file("audio.m4a");
    M4aAudioWriter writer(path, AudioEncoderSettings{});
    writer.startWriting();
    writer.startSession(at(0.0));
    AudioSampleBuffer mono = tone(1.0, 0.5F);
    for (std::size_t i = 0; i < mono.samples.size() / 2; ++i) {
        mono.samples[i] = mono.samples[i * 2];
    }
    mono.samples.resize(mono.samples.size() / 2);
    mono.channelCount = 1;
    ASSERT_TRUE(writer.append(mono, at(0.0)));
    writer.markAsFinished();
    writer.endSession(at(1.0));
    writer.finishWriting();

    const auto file = testing::AudioFileReadBack::read(path);
    EXPECT_EQ(file.channelCount, 2);
    EXPECT_NEAR(file.rms(0.1, 0.9), 0.5, 0.03) << "not 3 dB down";
}

}  // namespace
}  // namespace rrc
