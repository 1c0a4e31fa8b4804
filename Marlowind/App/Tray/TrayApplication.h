#pragma once

#include <string>

namespace mw {

// `marlowind` without a command: the tray application with the real services (settings file,
// keychain, the web service over libcurl, PulseAudio, X11 screen grabs and AT-SPI for the
// permissions). A second launch hands "reopen" (or, with `url`, the sign-in callback) to the
// running one and exits 0.
//
// THREADING CONTRACT: call from the process's main thread, once.
class TrayApplication {
public:
    // Runs until the user quits; the process's exit code. `callbackUrl`, when not empty, is
    // handled as a sign-in callback once the application has started.
    static int run(int argc, char** argv, const std::string& callbackUrl);
    // Hands a sign-in callback address to the running instance; false when none runs.
    static bool handOverUrl(int argc, char** argv, const std::string& url);
};

}  // namespace mw
