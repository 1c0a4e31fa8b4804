#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mw::tour {

// The web editor's page of one recording, opened in headless Chromium as the user's browser
// would: signed in through the service's form when the page asks for it, then read once the
// editor says it has drawn everything.
//
// THREADING CONTRACT: one thread (the tour's).
class EditorPage {
public:
    struct Shown {
        std::string title;        // the recording's title as the page shows it
        std::string status;       // the page's summary: clicks, key presses, length
        double videoSeconds = 0;  // the player's video length once its metadata loaded
        int clickMarkers = 0;     // the timeline's markers of clicks
        bool incomplete = true;   // the page says part of the upload is missing
    };

    struct Account {
        std::string email;
        std::string password;
    };

    // `serverCertificate`: the service's certificate, the one key the browser trusts besides
    // the system's roots. `profile`: the browser's own folder.
    EditorPage(std::filesystem::path serverCertificate, std::filesystem::path profile);

    // Opens `address`, signing in with `account` when the service asks; saves what the page
    // shows as a PNG to `screenshot`. Absent, with `error()` saying why, when the browser is
    // missing or the page never finished drawing.
    std::optional<Shown> open(const std::string& address, const Account& account,
                              const std::filesystem::path& screenshot);
    const std::string& error() const { return error_; }

private:
    std::filesystem::path serverCertificate_;
    std::filesystem::path profile_;
    std::string error_;
};

}  // namespace mw::tour
