/*
 * Maps an update model to what the window draws by reading its current state once and switching on
 * the state's kind. A null model gives default content, which shows nothing.
 */
#include "Marlowind/Update/SoftwareUpdateViewContent.h"

#include "Marlowind/Update/SoftwareUpdateDomain.h"

namespace mw {

SoftwareUpdateViewContent SoftwareUpdateViewContent::of(const SoftwareUpdateModel* model) {
    namespace Keys = SoftwareUpdateDomain::Keys;
    SoftwareUpdateViewContent content;
    if (model == nullptr) {
        return content;
    }
    // The state is copied once, so a single value drives every field set below.
    const SoftwareUpdateState state = model->state.value();
    switch (state.kind) {
        case SoftwareUpdateState::Kind::received:
            content.title = model->title;
            content.version = model->version;
            content.descriptionKey =
                model->isMajor ? Keys::descriptionForce : Keys::descriptionRegular;
            content.showsUpdateButton = true;
            // A major update has to be taken, so only a regular one offers dismissal.
            content.showsDismissButton = !model->isMajor;
            break;
        case SoftwareUpdateState::Kind::downloading:
        case SoftwareUpdateState::Kind::extracting:
            content.progressLabelKey = state.kind == SoftwareUpdateState::Kind::downloading
                                           ? Keys::downloading
                                           : Keys::extracting;
            content.progress = state.fraction;
            content.showsCancelButton = true;
            break;
        case SoftwareUpdateState::Kind::installing:
            // Installing sets no progress value and the error state sets no label, so those fields
            // stay empty.
            content.progressLabelKey = Keys::installing;
            break;
        case SoftwareUpdateState::Kind::error:
            content.showsCloseButton = true;
            break;
    }
    return content;
}

}  // namespace mw
