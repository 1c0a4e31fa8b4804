#include "RadidudaRozCaptureLib/Manifest/ManifestBuilder.h"

#include "RadidudaRozCaptureLib/Manifest/OutputFolder.h"

#include <filesystem>
#include <system_error>

namespace rrc {

namespace {

FileInfo videoEntry(const ScreenRecorderConfig& config, std::int64_t durationMs) {
    FileInfo info;
    info.filename = OutputFolder::kVideoFileName;
    info.type = OutputFolder::kVideoType;
    info.width = roundedDownToEven(config.outputWidth);
    info.height = roundedDownToEven(config.outputHeight);
    info.captureWidth = static_cast<int>(config.captureWidth);
    info.captureHeight = static_cast<int>(config.captureHeight);
    info.scaleFactor = config.retinaScaleFactor;
    info.duration = durationMs;
    return info;
}

FileInfo plainEntry(std::string_view filename, std::string_view type) {
    FileInfo info;
    info.filename = filename;
    info.type = type;
    return info;
}

std::optional<std::int64_t> sizeOnDisk(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(size);
}

}  // namespace

std::vector<FileInfo> buildFileInfos(const ScreenRecorderConfig& config,
                                     const ManifestInputs& inputs, ScreenRecorderLogging* logger) {
    std::vector<FileInfo> infos = inputs.trackerEntries;
    if (inputs.hasAudioRecorder) {
        FileInfo audio = plainEntry(OutputFolder::kAudioFileName, OutputFolder::kAudioType);
        audio.duration = inputs.durationMs;
        infos.push_back(std::move(audio));
    }
    infos.push_back(videoEntry(config, inputs.durationMs));
    infos.push_back(plainEntry(OutputFolder::kMousePathFileName, OutputFolder::kMousePathType));
    infos.push_back(plainEntry(OutputFolder::kInputEventsFileName, OutputFolder::kInputEventsType));

    for (FileInfo& info : infos) {
        info.filesize = sizeOnDisk(OutputFolder::pathOf(config.outputDirectory, info.filename));
    }
    if (logger) {
        logger->log("fileInfos " + printedFileInfos(infos));
    }
    return infos;
}

}  // namespace rrc
