#pragma once

#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Diagnostics/ScreenRecorderLogging.h"
#include "RadidudaRozCaptureLib/Manifest/FileInfo.h"

#include <cstdint>
#include <vector>

namespace rrc {

// What the manifest of a finished recording is made from.
struct ManifestInputs {
    // The cursor tracker's entries (cursor images, click screenshots, previews) in the order
    // they were produced.
    std::vector<FileInfo> trackerEntries;
    bool hasAudioRecorder = false;
    // The recording time of the stop time, in milliseconds.
    std::int64_t durationMs = 0;
};

// Builds the manifest once everything has been stopped and finished: the tracker's entries,
// then "audio.m4a" (with a microphone), "capture.mp4" (size rounded down to even, as encoded),
// "mouse_path.json" and "input_events.json", each with its size on disk. A file that cannot be
// read (for example the tracker's files of a recording stopped before its first frame) keeps
// its entry without `filesize`. Logs "fileInfos " + the printed list when a logger is given.
//
// THREADING CONTRACT: call from one thread after every writer has finished.
std::vector<FileInfo> buildFileInfos(const ScreenRecorderConfig& config,
                                     const ManifestInputs& inputs, ScreenRecorderLogging* logger);

// An odd value minus one: the encoder works on even sizes.
constexpr int roundedDownToEven(int value) {
    return value - (value % 2);
}

}  // namespace rrc
