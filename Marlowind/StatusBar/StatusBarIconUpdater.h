#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"

#include <string>

namespace mw {

// The status item's icon; animates while an upload runs. Placeholder shape: the animation
// timer comes with the status item.
//
// THREADING CONTRACT: main thread only.
class StatusBarIconUpdater {
public:
    fnd::CurrentValueSubject<std::string> iconName{std::string("icon.statusbar")};

    void setUploading(bool uploading) { isUploading_ = uploading; }
    bool isUploading() const { return isUploading_; }

private:
    bool isUploading_ = false;
};

}  // namespace mw
