#pragma once

#include <cstdint>

namespace rrc {

// The output format of "audio.m4a": MPEG-4 AAC ('aac ' as a four-character code), 44.1 kHz,
// two channels, 192 kbit/s.
//
// THREADING CONTRACT: plain value.
struct AudioEncoderSettings {
    static constexpr std::uint32_t kFormatMpeg4Aac = 0x61616320;  // 'aac '

    std::uint32_t formatID = kFormatMpeg4Aac;
    int sampleRate = 44100;
    int numberOfChannels = 2;
    std::int64_t encoderBitRate = 192000;

    friend bool operator==(const AudioEncoderSettings&, const AudioEncoderSettings&) = default;
};

}  // namespace rrc
