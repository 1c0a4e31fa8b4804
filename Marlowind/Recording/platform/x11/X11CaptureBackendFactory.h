#pragma once

#include "Marlowind/Recording/CaptureBackendFactory.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseAudioBackend.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContent.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <memory>

namespace mw {

// The real desktop: the X server's screens and windows (SHM capture), PulseAudio microphones,
// AT-SPI describing clicks and keys with the X server's windows standing in where no
// accessibility bus answers, H.264 files. A recording needs only a screen the X server lets us
// read; the X display is opened on first use (no X display fails there), the sound server only
// when a microphone is asked for.
//
// THREADING CONTRACT: as CaptureBackendFactory. It must outlive the recorders its environments
// build: their audio recorders capture from its sound server connection.
class X11CaptureBackendFactory final : public CaptureBackendFactory {
public:
    X11CaptureBackendFactory();
    ~X11CaptureBackendFactory() override;

    rrc::ShareableContent content() override;
    std::uint32_t clientWindowFor(std::uint32_t windowID) override;
    std::vector<rrc::AudioSourceInfo> microphones() override;
    bool hasAccessibilityBus() const override;
    rrc::ScreenRecorderEnvironment makeEnvironment(fnd::MainLoop& mainLoop,
                                                   bool withMicrophone) override;

private:
    rrc::X11ShareableContent& reader();
    rrc::PulseAudioBackend& soundServer();

    class ScreenReadableTrust;

    std::unique_ptr<ScreenReadableTrust> trust_;
    std::unique_ptr<rrc::XcbConnection> connection_;
    std::unique_ptr<rrc::X11ShareableContent> reader_;
    std::unique_ptr<rrc::PulseAudioBackend> soundServer_;
};

}  // namespace mw
