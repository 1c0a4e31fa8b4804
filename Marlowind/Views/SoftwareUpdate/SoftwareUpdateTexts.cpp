/*
 * Maps the update window's localisation keys to fixed English strings, falling back to the key
 * itself.
 */
#include "Marlowind/Views/SoftwareUpdate/SoftwareUpdateTexts.h"

#include <map>

namespace mw {

QString softwareUpdateText(std::string_view key) {
    // A function-local static is built once, on the first call; C++ makes that initialisation
    // thread-safe, and afterwards the map is only read.
    static const std::map<std::string_view, const char*> texts = {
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
    };
    const auto found = texts.find(key);
    // The fallback copies by data and size because a string_view need not end in a null character.
    return found != texts.end() ? QString::fromUtf8(found->second)
                                : QString::fromUtf8(key.data(), static_cast<int>(key.size()));
}

}  // namespace mw
