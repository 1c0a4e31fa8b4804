#pragma once

#include "Marlowind/Service/Upload/UploadServiceProtocol.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mw::test {

// An upload service whose answers the test gives: each call is kept with its completion, and
// the test answers it when it wants (so the order of answers is the test's).
//
// THREADING CONTRACT: the test's thread only.
class ScriptedUploadService final : public UploadServiceProtocol {
public:
    struct CreateCall {
        UploadInfoDto info;
        std::string workspaceUid;
        CreateRecordingCompletion completion;
    };
    struct UploadCall {
        std::filesystem::path folder;
        UploadInfoDto info;
        std::vector<UploadFilesInfoDataDto> uploads;
        UploadCompletion completion;
        ProgressCallback progress;
    };

    void fetchWorkspaces(WorkspacesCompletion completion) override {
        workspaceFetches.push_back(std::move(completion));
    }
    void createRecording(const UploadInfoDto& info, const std::string& uid,
                         CreateRecordingCompletion completion) override {
        creates.push_back({info, uid, std::move(completion)});
    }
    void uploadFiles(const std::filesystem::path& folder, const UploadInfoDto& info,
                     const std::vector<UploadFilesInfoDataDto>& uploads,
                     UploadCompletion completion, ProgressCallback progress) override {
        uploadCalls.push_back({folder, info, uploads, std::move(completion), std::move(progress)});
    }

    // Answers every pending workspace request with `workspaces` (nullopt: a failure).
    void answerWorkspaces(const std::optional<std::vector<UploadWorkspaceInfoDto>>& workspaces) {
        auto pending = std::move(workspaceFetches);
        workspaceFetches.clear();
        for (auto& completion : pending) {
            completion(workspaces);
        }
    }

    std::vector<WorkspacesCompletion> workspaceFetches;
    std::vector<CreateCall> creates;
    std::vector<UploadCall> uploadCalls;
};

}  // namespace mw::test
