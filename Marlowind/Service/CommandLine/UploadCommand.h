#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Marlowind/Service/CommandLine/ProgressBar.h"
#include "Marlowind/Service/CommandLine/ServiceCommandContext.h"
#include "Marlowind/Service/Upload/UploadService.h"
#include "Marlowind/Service/UploadFileInfoMetadataDto.h"
#include "Marlowind/Service/UploadFilesInfoDto.h"
#include "Marlowind/Service/UploadInfoDto.h"

namespace mw {

// "upload DIR [--manifest FILE]": describes the recording folder from its manifest (by default
// the manifest.json the recording left in DIR), creates the
// recording in the chosen (or the first) workspace and uploads every file with a progress bar.
// A chosen workspace must be one of the user's own (checked against the workspace list
// before anything is created).
// Succeeds only when the final report is true; the folder is never touched.
//
// THREADING CONTRACT: main thread only; the context must outlive the command.
class UploadCommand : public std::enable_shared_from_this<UploadCommand> {
public:
    struct Options {
        std::filesystem::path folder;
        std::filesystem::path manifest;
        std::optional<std::string> workspaceUid;
        std::string title;
        std::string type = "productHowTo";
        UploadFileInfoMetadataDto::RecordingType recordingType =
            UploadFileInfoMetadataDto::RecordingType::display;
        bool interactiveProgress = false;
    };

    // The recording kinds the service knows, in the upload form's order; the first is the
    // default.
    static const std::vector<std::string>& captureTypes();

    static void start(const ServiceCommandContext& context, Options options,
                      ServiceCommandContext::Done done);

    UploadCommand(const ServiceCommandContext& context, Options options,
                  ServiceCommandContext::Done done);

private:
    void begin();
    void chooseWorkspace();
    void create(const std::string& workspaceUid);
    void upload(const UploadFilesInfoDto& answer);
    void finish(bool success);
    std::string editorAddress() const;

    const ServiceCommandContext& context_;
    Options options_;
    ServiceCommandContext::Done done_;
    std::shared_ptr<UploadService> service_;
    UploadInfoDto info_;
    std::string workspaceUid_;
    std::optional<UploadFilesInfoDto> recording_;
    std::unique_ptr<ProgressBar> progressBar_;
    int earlyFailures_ = 0;  // files without an upload address, reported before the end
    int reports_ = 0;
};

}  // namespace mw
