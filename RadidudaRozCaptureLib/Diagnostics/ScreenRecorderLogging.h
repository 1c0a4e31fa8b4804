#pragma once

#include <string_view>

namespace rrc {

// The optional diagnostic sink a client hands to the screen recorder. The recorder passes it
// the messages of its life cycle ("ScreenRecorder.start: Screen recording is started", the
// manifest line, ...); without one those messages go nowhere.
//
// THREADING CONTRACT: log() is called from the thread that calls the recorder's operations;
// an implementation that is shared with other threads must protect itself.
class ScreenRecorderLogging {
public:
    virtual ~ScreenRecorderLogging() = default;
    virtual void log(std::string_view message) = 0;
};

}  // namespace rrc
