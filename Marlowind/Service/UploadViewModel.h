#pragma once

#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/Service/RecordedDto.h"
#include "Marlowind/StatusBar/StatusBarIconUpdater.h"

#include <memory>
#include <optional>
#include <utility>

namespace mw {

// The upload window's model. Placeholder shape: the recorded item the coordinator hands over
// and the status item hooks; the form and the upload come with the upload workflow.
//
// THREADING CONTRACT: main thread only.
class UploadViewModel {
public:
    UploadViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                    std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater,
                    UploadUpdater uploadUpdater)
        : coordinator_(std::move(coordinator)),
          statusBarIconUpdater_(std::move(statusBarIconUpdater)),
          uploadUpdater_(std::move(uploadUpdater)) {}

    // A finished recording to upload; the progress starts again at 0.
    void setRecordedItem(const RecordedDto& item) {
        recordedDto = item;
        if (uploadUpdater_) {
            uploadUpdater_(0);
        }
    }

    std::optional<RecordedDto> recordedDto;

private:
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater_;
    UploadUpdater uploadUpdater_;
};

}  // namespace mw
