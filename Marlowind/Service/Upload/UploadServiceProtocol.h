#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Marlowind/Service/UploadFilesInfoDataDto.h"
#include "Marlowind/Service/UploadFilesInfoDto.h"
#include "Marlowind/Service/UploadInfoDto.h"
#include "Marlowind/Service/UploadWorkspaceInfoDto.h"

namespace mw {

// The upload of one recording: list the workspaces, create the recording in one of them, and
// send every file in chunks to the addresses the service assigned.
//
// THREADING CONTRACT: main thread only; completions and progress run on the main loop.
class UploadServiceProtocol {
public:
    using WorkspacesCompletion =
        std::function<void(const std::optional<std::vector<UploadWorkspaceInfoDto>>&)>;
    using CreateRecordingCompletion = std::function<void(const std::optional<UploadFilesInfoDto>&)>;
    using UploadCompletion = std::function<void(bool success)>;
    using ProgressCallback = std::function<void(int percent)>;

    virtual ~UploadServiceProtocol() = default;

    // The user's workspaces; nullopt on any failure, an empty list without a session.
    virtual void fetchWorkspaces(WorkspacesCompletion completion) = 0;
    // The answer of create-recording; nullopt on any failure (a failed request also signs the
    // user out).
    virtual void createRecording(const UploadInfoDto& info, const std::string& uid,
                                 CreateRecordingCompletion completion) = 0;
    // Sends every file of `info` from `folder`; returns at once. The completion may be called
    // early with false for a file without an upload address, and is called once more with the
    // final result.
    virtual void uploadFiles(const std::filesystem::path& folder, const UploadInfoDto& info,
                             const std::vector<UploadFilesInfoDataDto>& uploads,
                             UploadCompletion completion, ProgressCallback progress) = 0;
};

}  // namespace mw
