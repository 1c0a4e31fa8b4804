/*
 * A Guard claims an upload id in its owner's set under the owner's mutex. On destruction it
 * removes the id only if its own insert succeeded.
 */
#include "ReferenceService/Core/Upload/ActiveUploads.h"

namespace mws {

ActiveUploads::Guard::Guard(ActiveUploads& owner, std::int64_t uploadId)
    : owner_(owner), uploadId_(uploadId) {
    std::lock_guard lock(owner_.mutex_);
    held_ = owner_.active_.insert(uploadId_).second;
}

ActiveUploads::Guard::~Guard() {
    if (held_) {
        std::lock_guard lock(owner_.mutex_);
        owner_.active_.erase(uploadId_);
    }
}

}  // namespace mws
