/*
 * Localisation keys for the update window's texts, each a constant string for the window to look
 * up.
 */
#pragma once

namespace mw::SoftwareUpdateDomain {

// The update window's texts (localisation keys).
//
// THREADING CONTRACT: constants; usable from any thread.
namespace Keys {
// SoftwareUpdateViewContent::of picks this key for a received update marked major, and
// descriptionRegular for every other received update.
inline constexpr const char* descriptionForce = "softwareupdater.desc.force";
inline constexpr const char* descriptionRegular = "softwareupdater.desc.regular";
inline constexpr const char* noUpdates = "softwareupdater.desc.noupdates";
inline constexpr const char* updateButton = "softwareupdater.button.update";
inline constexpr const char* dismissButton = "softwareupdater.button.dismiss";
inline constexpr const char* cancelButton = "softwareupdater.button.cancel";
inline constexpr const char* closeButton = "softwareupdater.button.close";
// This key and the next two label the downloading, extracting and installing states, one key per
// state.
inline constexpr const char* downloading = "softwareupdater.progress.downloading";
inline constexpr const char* extracting = "softwareupdater.progress.extracting";
inline constexpr const char* installing = "softwareupdater.progress.installing";
}  // namespace Keys

}  // namespace mw::SoftwareUpdateDomain
