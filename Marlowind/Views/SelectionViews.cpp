/*
 * Binds each selection view name to a factory that builds its widget from the model, which the
 * registry hands over as a shared_ptr<void>. The static_pointer_cast in each factory does no type
 * check, so the model shown under a name must really be the type that name's factory casts to. The
 * widget then shares ownership of that model.
 */
#include "Marlowind/Views/SelectionViews.h"

#include "Marlowind/Views/AreaSelection/RecordAreaFrameInfoView.h"
#include "Marlowind/Views/AreaSelection/RecordAreaFrameView.h"
#include "Marlowind/Views/AreaSelection/RecordAreaOverlayView.h"
#include "Marlowind/Views/FrameInfoOverlay/RecordFrameInfoOverlayView.h"
#include "Marlowind/Views/RecordSelection/RecordSelectionView.h"
#include "Marlowind/Views/ScreenOverlay/ScreenOverlayView.h"
#include "Marlowind/Views/ViewNames.h"

namespace mw {

void registerSelectionViews(QtViewRegistry& registry) {
    // Each call of a factory makes a fresh widget, and the registry's caller owns it through the
    // returned unique_ptr.
    registry.add(std::string(ViewNames::recordSelection), [](const std::shared_ptr<void>& model) {
        return std::make_unique<RecordSelectionView>(
            std::static_pointer_cast<RecordSelectionViewModel>(model));
    });
    registry.add(std::string(ViewNames::frameInfoOverlay), [](const std::shared_ptr<void>& model) {
        return std::make_unique<RecordFrameInfoOverlayView>(
            std::static_pointer_cast<RecordFrameInfoViewOverlayModel>(model));
    });
    registry.add(std::string(ViewNames::areaFrame), [](const std::shared_ptr<void>& model) {
        return std::make_unique<RecordAreaFrameView>(
            std::static_pointer_cast<RecordAreaViewModel>(model));
    });
    registry.add(std::string(ViewNames::areaInfo), [](const std::shared_ptr<void>& model) {
        return std::make_unique<RecordAreaFrameInfoView>(
            std::static_pointer_cast<RecordAreaFrameInfoViewModel>(model));
    });
    registry.add(std::string(ViewNames::areaOverlay), [](const std::shared_ptr<void>& model) {
        return std::make_unique<RecordAreaOverlayView>(
            std::static_pointer_cast<RecordAreaOverlayViewModel>(model));
    });
    registry.add(std::string(ViewNames::screenOverlay), [](const std::shared_ptr<void>& model) {
        return std::make_unique<ScreenOverlayView>(
            std::static_pointer_cast<ScreenOverlayViewModel>(model));
    });
}

}  // namespace mw
