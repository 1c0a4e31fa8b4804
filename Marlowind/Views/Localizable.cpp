/*
 * Maps localisation keys to English texts through one lookup table and one lookup function. The
 * table is a function-local static map built on first use. Its keys and values are string
 * literals, so the views into them stay valid for the whole program. localized first checks for
 * the upload-progress form and puts its argument into the syncing text. Otherwise it looks the key
 * up and falls back to the key's own text when the key is absent.
 */
#include "Marlowind/Views/Localizable.h"

#include <map>
#include <string>

namespace mw {

namespace {

// The map compares string_view keys by content, so a caller's view into any buffer finds the same
// entry as a literal would. The static is initialised only once, even when the first calls race
// from several threads.
const std::map<std::string_view, const char*>& table() {
    static const std::map<std::string_view, const char*> texts = {
        // Status menu and the main menu's section of it.
        {"statusbar.menu.synced", "All recordings uploaded"},
        {"record.countdown.view.description", "Recording starts in"},
        {"record.countdown.view.button.start", "Start"},
        {"statusbar.menu.syncing", "Uploading… %1"},
        {"statusbar.menu.recordDisplay", "Record a Display"},
        {"statusbar.menu.recordWindow", "Record a Window"},
        {"statusbar.menu.recordAre", "Record an Area"},
        {"statusbar.menu.checkUdate", "Check for Updates…"},
        {"statusbar.menu.updateAvailable", "Update Available…"},
        {"statusbar.menu.quit", "Quit Marlowind"},
        {"main.menu.whatsNew", "What's New"},
        {"main.menu.checkUpdate", "Check for Updates…"},
        {"main.menu.openEditor", "Open the Web Editor"},
        {"main.menu.logout", "Log Out"},
        // Sign-in window.
        {"authorization.view.title", "Sign in to Marlowind"},
        {"authorization.view.description",
         "Sign in with your Marlowind account in the browser. You come back here on your own "
         "once you are signed in."},
        {"authorization.view.signin", "Sign In with the Browser"},
        {"authorization.view.signin.process", "Signing in…"},
        {"authorization.view.waiting", "Waiting for the browser… Finish signing in there."},
        {"authorization.view.cancel", "Cancel"},
        // Upload window.
        {"upload.view.title", "Upload Your Recording"},
        {"upload.view.input.name.title", "Name your recording"},
        {"upload.view.input.name.description",
         "Give it a title, say what it is for and choose the workspace it goes to."},
        {"upload.view.input.name.placeholder", "Checkout flow"},
        {"upload.view.input.capture.title", "What is it for?"},
        {"upload.view.input.capture.workspace.title", "Workspace"},
        {"upload.view.input.capture.variant.product-how-to", "Product how-to"},
        {"upload.view.input.capture.variant.new-feature", "New feature"},
        {"upload.view.input.capture.variant.knowledge-base", "Knowledge base"},
        {"upload.view.input.capture.variant.frequently-asked-question",
         "Frequently asked question"},
        {"upload.view.input.capture.variant.customer-onboarding", "Customer onboarding"},
        {"upload.view.input.capture.variant.employee-training", "Employee training"},
        {"upload.view.input.capture.variant.support-ticket", "Support ticket"},
        {"upload.view.input.capture.variant.other", "Other"},
        {"upload.view.input.button.action", "Upload"},
        {"cancel.restart.view.input.button.action", "Cancel"},
        {"upload.view.progress.info.title", "Uploading your recording"},
        {"upload.view.progress.info.description",
         "You can close this window: the upload goes on, and the tray menu shows how far it "
         "got."},
        {"upload.view.progress.ring", "Upload progress"},
        {"upload.view.progress.button.launch-editor", "Open in the Editor"},
        {"upload.view.progress.button.new-recording", "New Recording"},
        {"upload.view.error.description",
         "The recording stays on this computer. Check your connection and try again."},
        {"done.view.progress.info.title", "Your recording is uploaded"},
        // Permission window.
        {"grant.access.view.title", "Marlowind needs two permissions"},
        {"grant.access.view.recording.title", "Screen Recording"},
        {"grant.access.view.recording.description",
         "To record your screen, Marlowind reads it from the X server."},
        {"grant.access.view.recording.unavailable",
         "This version records X11 sessions. Log in to an X11 (\"Xorg\") session to record."},
        {"grant.access.view.recording.action", "Check Screen Recording"},
        {"grant.access.view.accessibility.title", "Accessibility"},
        {"grant.access.view.accessibility.description",
         "To describe what you click and type, Marlowind uses the desktop's accessibility "
         "service."},
        {"grant.access.view.accessibility.action", "Turn On Accessibility"},
        {"grant.access.view.accessibility.start", "Start Recording"},
        {"grant.access.view.granted", "Granted"},
        // Update window, and the toolbar's hint.
        {"softwareupdater.window.title", "Software Update"},
        {"softwareupdater.desc.force",
         "This update is required: install it to go on using Marlowind."},
        {"softwareupdater.desc.regular", "A new version of Marlowind is available."},
        {"softwareupdater.desc.noupdates", "You're up to date: this is the newest Marlowind."},
        {"softwareupdater.button.update", "Update"},
        {"softwareupdater.button.dismiss", "Not Now"},
        {"softwareupdater.button.cancel", "Cancel"},
        {"softwareupdater.button.close", "Close"},
        {"softwareupdater.progress.downloading", "Downloading…"},
        {"softwareupdater.progress.extracting", "Unpacking…"},
        {"softwareupdater.progress.installing", "Installing…"},
        {"record.selection.update.available", "Update available"},
        {"grant.access.view.missing", "Not granted"},
    };
    // The same map is returned to every caller and is never modified after it is built.
    return texts;
}

// The leading space is part of the suffix: it separates the argument from the key and is not
// copied into the text.
constexpr std::string_view kSyncingSuffix = " statusbar.menu.syncing";

}  // namespace

QString localized(std::string_view key) {
    // The strict greater-than demands at least one argument character. For "3 of 5
    // statusbar.menu.syncing" the argument is "3 of 5" and the result is "Uploading… 3 of 5". The
    // suffix alone, space included, has no argument; it goes on to the plain lookup, isn't found,
    // and comes back as itself.
    if (key.size() > kSyncingSuffix.size() &&
        key.substr(key.size() - kSyncingSuffix.size()) == kSyncingSuffix) {
        const std::string_view argument = key.substr(0, key.size() - kSyncingSuffix.size());
        // at cannot throw here because the table holds this key. The text's %1 is replaced by the
        // argument.
        return QString::fromUtf8(table().at("statusbar.menu.syncing"))
            .arg(QString::fromUtf8(argument.data(), static_cast<int>(argument.size())));
    }
    // Plain "statusbar.menu.syncing" lands here and returns the text with %1 left unfilled.
    const auto found = table().find(key);
    if (found == table().end()) {
        // The size is passed explicitly because a string_view need not end in a terminating zero.
        return QString::fromUtf8(key.data(), static_cast<int>(key.size()));
    }
    return QString::fromUtf8(found->second);
}

}  // namespace mw
