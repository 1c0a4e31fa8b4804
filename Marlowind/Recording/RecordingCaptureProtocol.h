#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mw {

// One recording's capture as the recording bar drives it: started once, paused and resumed,
// then either finished (the manifest) or discarded (the folder taken away). The blocking work
// happens elsewhere; every answer comes back on the main loop, in the order of the requests.
// A finish or discard asked for while the start is still under way runs after it.
//
// THREADING CONTRACT: main thread only; the completions run on the main loop. The capture may
// be released with requests still under way: their completions then still run.
class RecordingCaptureProtocol {
public:
    // nullopt when the capture runs; otherwise what stopped it, in one line.
    using Started = std::function<void(const std::optional<std::string>& failure)>;
    // The manifest's JSON text, or what failed the finish.
    using Finished = std::function<void(const std::string& manifestJson,
                                        const std::optional<std::string>& failure)>;
    // nullopt, or why the folder could not be removed (the capture has stopped either way).
    using Discarded = std::function<void(const std::optional<std::string>& failure)>;

    virtual ~RecordingCaptureProtocol() = default;

    virtual void start(Started started) = 0;
    // The recording's folder; empty until the start created it.
    virtual std::string folderPath() const = 0;
    // Only after a successful start; before it they change nothing.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Recording time with the pauses cut out; 0 until the first frame.
    virtual double elapsedSeconds() const = 0;
    virtual void finish(Finished finished) = 0;
    virtual void discard(Discarded discarded) = 0;
};

}  // namespace mw
