#pragma once

#include <optional>
#include <string>

#include "Marlowind/Update/SoftwareUpdateModel.h"

namespace mw {

// What the update window shows for an update in a given state: nothing but what is listed
// here is drawn.
// - received: title, version, the description for a major or a regular update, the update
//   button, and the dismiss button unless the update is major;
// - downloading and extracting: the progress with its label and the cancel button;
// - installing: the installing label;
// - error: the close button.
//
// THREADING CONTRACT: plain value; no shared state.
struct SoftwareUpdateViewContent {
    std::optional<std::string> title;
    std::optional<std::string> version;
    std::optional<std::string> descriptionKey;
    std::optional<std::string> progressLabelKey;
    std::optional<double> progress;  // 0 to 1, with the downloading and extracting labels
    bool showsUpdateButton = false;
    bool showsDismissButton = false;
    bool showsCancelButton = false;
    bool showsCloseButton = false;

    // The window's content for `model` as it stands; none for no model.
    static SoftwareUpdateViewContent of(const SoftwareUpdateModel* model);

    friend bool operator==(const SoftwareUpdateViewContent&,
                           const SoftwareUpdateViewContent&) = default;
};

}  // namespace mw
