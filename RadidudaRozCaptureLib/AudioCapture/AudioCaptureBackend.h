#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RadidudaRozCaptureLib/AudioCapture/AudioInputStream.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioSourceInfo.h"

namespace rrc {

// A record stream could not be made for an existing source.
class AudioCaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's audio input service: the connected input sources (monitors of outputs left
// out), notification when one is added or removed, and record streams.
//
// THREADING CONTRACT: every method may be called from any thread except from inside a handler
// the backend is running (a sources-changed handler may call sources()). Sources-changed
// handlers run on the backend's own thread. The backend must outlive every observation and
// stream it handed out.
class AudioCaptureBackend {
public:
    using SourcesChangedHandler = std::function<void()>;

    // Keeps a sources-changed handler registered until it is destroyed.
    class Observation {
    public:
        explicit Observation(std::function<void()> unregister)
            : unregister_(std::move(unregister)) {}
        ~Observation() {
            if (unregister_) {
                unregister_();
            }
        }
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;

    private:
        std::function<void()> unregister_;
    };

    virtual ~AudioCaptureBackend() = default;

    // The connected sources in the order the service lists them.
    virtual std::vector<AudioSourceInfo> sources() = 0;
    // Called after every addition or removal of a source.
    virtual std::unique_ptr<Observation> observeSourcesChanged(SourcesChangedHandler handler) = 0;
    // A stopped record stream on the source with that identifier; throws AudioCaptureError
    // when the stream cannot be made (including an identifier that matches no source).
    virtual std::unique_ptr<AudioInputStream> openStream(const std::string& uniqueID,
                                                         AudioStreamHandlers handlers) = 0;

    std::optional<AudioSourceInfo> source(const std::string& uniqueID) {
        for (auto& info : sources()) {
            if (info.uniqueID == uniqueID) {
                return info;
            }
        }
        return std::nullopt;
    }
};

}  // namespace rrc
