#include "Marlowind/Views/ViewCatalogue.h"

#include "Marlowind/Views/Authorization/AuthorizationView.h"
#include "Marlowind/Views/Countdown/CountdownView.h"
#include "Marlowind/Views/EmptyPanel/EmptyPanelView.h"
#include "Marlowind/Views/GrantAccess/GrantAccessView.h"
#include "Marlowind/Views/Recording/RecordingView.h"
#include "Marlowind/Views/Upload/UploadView.h"
#include "Marlowind/Views/ViewNames.h"

#include <string>
#include <utility>

namespace mw {

namespace {

template <class View, class Model>
QtViewRegistry::Maker viewOf() {
    return [](const std::shared_ptr<void>& model) -> std::unique_ptr<QWidget> {
        return std::make_unique<View>(std::static_pointer_cast<Model>(model));
    };
}

QtViewRegistry::Maker emptyPanel(QSize sizePoints) {
    return [sizePoints](const std::shared_ptr<void>&) -> std::unique_ptr<QWidget> {
        return std::make_unique<EmptyPanelView>(sizePoints);
    };
}

}  // namespace

void registerViews(QtViewRegistry& registry) {
    registry.add(std::string(ViewNames::authorization),
                 viewOf<AuthorizationView, AuthorizationViewModel>());
    registry.add(std::string(ViewNames::grantAccess),
                 viewOf<GrantAccessView, GrantAccessViewModel>());
    registry.add(std::string(ViewNames::upload), viewOf<UploadView, UploadViewModel>());
    registry.add(std::string(ViewNames::countdown), viewOf<CountdownView, CountdownViewModel>());
    registry.add(std::string(ViewNames::recording), viewOf<RecordingView, RecordingViewModel>());

    // Not built yet: empty panels of the size their windows will have. The overlays, the
    // area frame and the device picture get their frames from the coordinator.
    const std::pair<std::string_view, QSize> placeholders[] = {
        {ViewNames::recordSelection, QSize(520, 56)},
        {ViewNames::frameInfoOverlay, QSize()},
        {ViewNames::areaOverlay, QSize()},
        {ViewNames::areaFrame, QSize()},
        {ViewNames::areaInfo, QSize(246, 236)},
        {ViewNames::countdown, QSize(220, 220)},
        {ViewNames::recording, QSize(320, 48)},
        {ViewNames::deviceMirror, QSize(320, 480)},
        {ViewNames::deviceScreenMirror, QSize(320, 480)},
        {ViewNames::screenOverlay, QSize()},
    };
    for (const auto& [name, size] : placeholders) {
        if (!registry.contains(std::string(name))) {
            registry.add(std::string(name), emptyPanel(size));
        }
    }
}

}  // namespace mw
