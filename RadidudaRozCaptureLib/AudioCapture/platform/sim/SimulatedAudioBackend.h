#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/Concurrency/DispatchQueue.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioCaptureBackend.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/sim/SimulatedAudioSignal.h"

namespace rrc {

class SimulatedInputStream;

// The audio input service for tests: sources are added and removed by the test (hot-plug),
// and record streams deliver scripted buffers on `queue` (normally a VirtualMainLoop), stamped
// with the queue's clock: the first buffer starts at the moment the stream starts, and buffer
// k arrives at start + (k + 1) * buffer length + delivery latency.
//
// THREADING CONTRACT: meant for one test thread driving `queue`. Sources-changed handlers and
// onEnded run synchronously inside addSource()/removeSource(); onBuffer runs in tasks on
// `queue`. The backend must outlive its streams and observations.
class SimulatedAudioBackend final : public AudioCaptureBackend {
public:
    explicit SimulatedAudioBackend(fnd::DispatchQueue& queue);
    ~SimulatedAudioBackend() override;
    SimulatedAudioBackend(const SimulatedAudioBackend&) = delete;
    SimulatedAudioBackend& operator=(const SimulatedAudioBackend&) = delete;

    // Plugs a source in (at the end of the list) and notifies the observers.
    void addSource(const AudioSourceInfo& info, const SimulatedAudioSignal& signal = {});
    // Unplugs it: its running streams end (onEnded) and the observers are notified.
    void removeSource(const std::string& uniqueID);
    // Changes what the source delivers from its next buffer on.
    void setChannelAmplitudes(const std::string& uniqueID, std::vector<float> amplitudes);
    // A stalled source keeps its streams open but delivers no buffer until resumed.
    void setDelivering(const std::string& uniqueID, bool delivering);
    // Record streams currently started on that source.
    std::size_t runningStreamCount(const std::string& uniqueID) const;

    std::vector<AudioSourceInfo> sources() override;
    std::unique_ptr<Observation> observeSourcesChanged(SourcesChangedHandler handler) override;
    std::unique_ptr<AudioInputStream> openStream(const std::string& uniqueID,
                                                 AudioStreamHandlers handlers) override;

private:
    friend class SimulatedInputStream;
    struct Source {
        AudioSourceInfo info;
        SimulatedAudioSignal signal;
        bool delivering = true;
    };
    struct Shared;

    void notifySourcesChanged();

    std::shared_ptr<Shared> shared_;
};

}  // namespace rrc
