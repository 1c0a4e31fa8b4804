/*
 * Builds the screen-recorder environment for the X11 desktop and answers the content,
 * client-window and microphone queries through two connections opened on demand. The X connection
 * and window reader open on the first content or window query. The PulseAudio backend opens on the
 * first microphone query or microphone environment. The trust handed to recorders passes whenever
 * the screen can be read, while hasAccessibilityBus asks AT-SPI separately.
 */
#include "Marlowind/Recording/platform/x11/X11CaptureBackendFactory.h"

#include "Foundation/Time/HostClock.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiX11Desktop.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorder.h"
#include "RadidudaRozCaptureLib/CursorTracker/platform/x11/X11CursorTrackerFactory.h"
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"
#include "RadidudaRozCaptureLib/Platform/ffmpeg/H264AssetWriter.h"
#include "RadidudaRozCaptureLib/Platform/x11/AtSpiAccessibilityTrust.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ScreenCaptureAccess.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ScreenStreamFactory.h"

#include <stdexcept>

namespace mw {

// Without an accessibility bus the clicks and keys are still recorded, described by the X
// server's windows instead of the applications' elements: reading the screen is enough.
class X11CaptureBackendFactory::ScreenReadableTrust final : public rrc::AccessibilityTrustProtocol {
public:
    // The prompt flag is ignored; only whether the screen can be read counts.
    bool isProcessTrusted(bool /*prompt*/) const override {
        return rrc::X11ScreenCaptureAccess().preflight();
    }
};

X11CaptureBackendFactory::X11CaptureBackendFactory()
    : trust_(std::make_unique<ScreenReadableTrust>()) {}

X11CaptureBackendFactory::~X11CaptureBackendFactory() = default;

rrc::X11ShareableContent& X11CaptureBackendFactory::reader() {
    // The connection is made first because the reader is built on it. Being declared after the
    // connection, the reader is also destroyed before it.
    if (!reader_) {
        connection_ = std::make_unique<rrc::XcbConnection>();
        reader_ = std::make_unique<rrc::X11ShareableContent>(*connection_);
    }
    return *reader_;
}

rrc::PulseAudioBackend& X11CaptureBackendFactory::soundServer() {
    // The sound server stays closed unless a microphone list or a microphone environment needs it.
    if (!soundServer_) {
        soundServer_ = std::make_unique<rrc::PulseAudioBackend>();
    }
    return *soundServer_;
}

rrc::ShareableContent X11CaptureBackendFactory::content() {
    return reader().read();
}

std::uint32_t X11CaptureBackendFactory::clientWindowFor(std::uint32_t windowID) {
    return reader().clientWindowFor(windowID);
}

std::vector<rrc::AudioSourceInfo> X11CaptureBackendFactory::microphones() {
    return soundServer().sources();
}

bool X11CaptureBackendFactory::hasAccessibilityBus() const {
    // Asks AT-SPI without prompting; this is independent of the screen-readable trust given to
    // recorders.
    return rrc::AtSpiAccessibilityTrust().isProcessTrusted(false);
}

rrc::ScreenRecorderEnvironment X11CaptureBackendFactory::makeEnvironment(fnd::MainLoop& mainLoop,
                                                                         bool withMicrophone) {
    // Without a microphone the default factory throws instead of opening the sound server, so a
    // recorder that asks for audio fails at once.
    rrc::AudioRecorderFactory makeAudioRecorder =
        [](const std::string&, const std::string&) -> std::unique_ptr<rrc::AudioRecorderProtocol> {
        throw std::runtime_error("no sound server was opened for a microphone");
    };
    if (withMicrophone) {
        // These audio recorders capture from this factory's sound server connection.
        makeAudioRecorder =
            rrc::makeAudioRecorderFactory(soundServer(), rrc::makeSerialQueueFactory());
    }
    // trust_ is passed by reference, so the factory must outlive the environment. The cursor
    // tracker's accessibility is chosen per desktop, AT-SPI or X windows.
    return rrc::ScreenRecorderEnvironment{
        mainLoop,
        fnd::MonotonicHostClock::shared(),
        *trust_,
        rrc::makeX11ScreenStreamFactory(rrc::X11StreamOptions{}),
        rrc::H264AssetWriter::factory(),
        rrc::makeSerialQueueFactory(),
        rrc::makeX11CursorTrackerFactory(rrc::X11CursorTrackerOptions{
            "",
            [](rrc::X11Desktop& desktop) { return rrc::makeAtSpiOrWindowAccessibility(desktop); }}),
        std::move(makeAudioRecorder)};
}

}  // namespace mw
