#include "Marlowind/StatusBar/StatusBarIconUpdater.h"

namespace mw {

void StatusBarIconUpdater::setUploading(bool uploading) {
    value_ = 0;
    timer_.reset();
    if (!uploading) {
        iconName.send(kStillIcon);
        return;
    }
    // The timer lives in this object and is cancelled with it, so the tick may use `this`.
    timer_ = std::make_unique<fnd::RepeatingTimer>(mainLoop_, kStepSeconds, [this] { step(); });
}

void StatusBarIconUpdater::step() {
    iconName.send(kIcons[static_cast<std::size_t>(value_ % 4)]);
    ++value_;
}

}  // namespace mw
