/*
 * Opens one web editor page in headless Chromium and reads back what it shows. open starts the
 * browser with its own profile folder and trust in the service certificate's key, and fixes the
 * viewport. It then navigates, fills the service's sign-in form when that form appears, and runs a
 * script that returns the page's visible fields. Any exception becomes the text of error_,
 * followed by the browser's log once the browser exists.
 */
#include "Marlowind/App/Tray/Tour/EditorPage.h"

#include "ReferenceService/Core/Tls/DevCertificateAuthority.h"
#include "ReferenceService/Tests/Support/CdpBrowser.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace mw::tour {

namespace {

using nlohmann::json;

// A fixed 1280×900 viewport at scale 1 gives every saved screenshot the same size.
constexpr int kViewportWidth = 1280;
constexpr int kViewportHeight = 900;

// Waits for the editor to draw and for the player to know its video's length, then reads
// what the page shows.
constexpr const char* kReadEditor = R"(
(async () => {
  await window.editorReady;
  const video = document.getElementById("player");
  if (video.readyState < 1) {
    await new Promise((resolve, reject) => {
      video.addEventListener("loadedmetadata", resolve, { once: true });
      video.addEventListener("error", () => reject(new Error("the video did not load")),
                             { once: true });
    });
  }
  return {
    title: document.getElementById("title").textContent,
    status: document.getElementById("status").textContent,
    videoSeconds: Number.isFinite(video.duration) ? video.duration : 0,
    clicks: document.querySelectorAll("#timeline .click-marker").length,
    incomplete: !document.getElementById("incomplete").hidden,
  };
})()
)";

}  // namespace

EditorPage::EditorPage(std::filesystem::path serverCertificate, std::filesystem::path profile)
    : serverCertificate_(std::move(serverCertificate)), profile_(std::move(profile)) {}

std::optional<EditorPage::Shown> EditorPage::open(const std::string& address,
                                                  const Account& account,
                                                  const std::filesystem::path& screenshot) {
    const auto chromium = mws::test::CdpBrowser::chromium();
    if (!chromium) {
        error_ = "Chromium is not installed";
        return std::nullopt;
    }
    std::filesystem::create_directories(profile_);
    std::optional<mws::test::CdpBrowser> browser;
    try {
        // Trust is given by the SHA-256 of the certificate's public key, in base64, read from the
        // certificate file.
        browser.emplace(*chromium, profile_,
                        mws::DevCertificateAuthority::spkiSha256Base64(serverCertificate_));
        const std::string page = browser->openPage();
        browser->call("Emulation.setDeviceMetricsOverride",
                      {{"width", kViewportWidth},
                       {"height", kViewportHeight},
                       {"deviceScaleFactor", 1},
                       {"mobile", false}},
                      page);
        browser->navigate(page, address);
        // Without the browser's own session the service shows its sign-in form first and
        // comes back to the editor after it.
        if (browser->evaluate(page, "document.getElementById('email') !== null").get<bool>()) {
            // The email and password go into the script as JSON strings, so quotes in them stay
            // quoted. The click is deferred with setTimeout, so the expression returns true before
            // the page navigates away.
            browser->evaluate(
                page, "document.getElementById('email').value = " + json(account.email).dump() +
                          "; document.getElementById('password').value = " +
                          json(account.password).dump() +
                          "; setTimeout(() => "
                          "document.getElementById('signin').click(), 0); true");
            browser->waitForEvent(page, "Page.loadEventFired");
        }
        // The script waits on the editor and on the video's metadata, so it gets 30 s.
        const json read = browser->evaluate(page, kReadEditor, std::chrono::seconds(30));
        // The screenshot is saved before the fields are read into Shown.
        std::ofstream(screenshot, std::ios::binary) << browser->screenshotPng(page);
        Shown shown;
        shown.title = read.value("title", "");
        shown.status = read.value("status", "");
        shown.videoSeconds = read.value("videoSeconds", 0.0);
        shown.clickMarkers = read.value("clicks", 0);
        // A missing field counts as incomplete.
        shown.incomplete = read.value("incomplete", true);
        return shown;
    } catch (const std::exception& failure) {
        error_ = failure.what();
        // The log is added only when the browser was constructed.
        if (browser) {
            error_ += "\n" + browser->log();
        }
        return std::nullopt;
    }
}

}  // namespace mw::tour
