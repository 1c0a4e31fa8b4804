#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RadidudaRozCaptureLib/Media/PixelBuffer.h"

namespace rrc::testing {

// What a test needs to know about the video track of an MP4 file, read back with libavformat.
struct Mp4VideoTrack {
    struct Packet {
        std::int64_t pts = 0;
        std::int64_t dts = 0;
        std::int64_t duration = 0;
        bool isKeyframe = false;
    };
    int widthPixels = 0;
    int heightPixels = 0;
    int profile = 0;
    int level = 0;
    // Frames the decoder must hold back for reordering; 0 means no B-frames.
    int videoDelay = 0;
    // AVColorSpace and AVColorRange as the stream states them.
    int colorSpace = 0;
    int colorRange = 0;
    int timeBaseNumerator = 0;
    int timeBaseDenominator = 0;
    std::int64_t startTime = 0;       // stream time base
    std::int64_t streamDuration = 0;  // stream time base
    std::int64_t formatDurationMicroseconds = 0;
    std::vector<Packet> packets;
};

// Throws std::runtime_error when the file has no readable video track.
Mp4VideoTrack readMp4VideoTrack(const std::string& path);

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// One decoded picture, kept as I420.
struct DecodedPicture {
    std::int64_t pts = 0;
    int widthPixels = 0;
    int heightPixels = 0;
    std::vector<std::uint8_t> y;
    std::vector<std::uint8_t> u;
    std::vector<std::uint8_t> v;

    // The colour at (x, y), converted back with BT.601 limited range.
    Rgb rgbAt(int x, int row) const;
};

// Decodes every picture of the file's video track.
std::vector<DecodedPicture> decodeMp4Video(const std::string& path);

// A BGRA frame of one colour.
PixelBuffer solidFrame(int widthPixels, int heightPixels, Rgb colour);
// Fills the rectangle [x, x + width) x [y, y + height) of `frame` with `colour`.
void fillRect(PixelBuffer& frame, int x, int y, int widthPixels, int heightPixels, Rgb colour);
// A busy picture that differs from frame to frame (moving bars over a gradient), as a screen
// with motion gives.
PixelBuffer movingFrame(int widthPixels, int heightPixels, int index);

// Random pixels: incompressible, so the encoder spends every bit the rate control allows.
PixelBuffer noiseFrame(int widthPixels, int heightPixels, unsigned seed);

}  // namespace rrc::testing
