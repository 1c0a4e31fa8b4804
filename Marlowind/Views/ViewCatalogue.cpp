/*
 * Fills a QtViewRegistry with one maker per view name. The five real views are each built from
 * their view model. Each placeholder name that still has no maker then gets an empty, accessibly
 * named panel of a given size.
 */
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

// The maker receives the model type-erased. static_pointer_cast does no check, so the model handed
// in for this view's name must really be a Model.
template <class View, class Model>
QtViewRegistry::Maker viewOf() {
    return [](const std::shared_ptr<void>& model) -> std::unique_ptr<QWidget> {
        return std::make_unique<View>(std::static_pointer_cast<Model>(model));
    };
}

// The model argument is ignored. Only the pointer to the name is captured, so the text must
// outlive the maker, as the string literals below do.
QtViewRegistry::Maker emptyPanel(QSize sizePoints, const char* accessibleName) {
    return [sizePoints, accessibleName](const std::shared_ptr<void>&) -> std::unique_ptr<QWidget> {
        auto view = std::make_unique<EmptyPanelView>(sizePoints);
        view->setAccessibleName(QString::fromUtf8(accessibleName));
        return view;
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
    // Each is named, as its window will be, for screen readers.
    const struct {
        // The name under which the placeholder is registered.
        std::string_view view;
        QSize size;
        const char* accessibleName;
    } placeholders[] = {
        {ViewNames::recordSelection, QSize(520, 56), "Record"},
        {ViewNames::frameInfoOverlay, QSize(), "Target highlight"},
        {ViewNames::areaOverlay, QSize(), "Area dimming"},
        {ViewNames::areaFrame, QSize(), "Area frame"},
        {ViewNames::areaInfo, QSize(246, 236), "Area size"},
        {ViewNames::countdown, QSize(220, 220), "Countdown"},
        {ViewNames::recording, QSize(320, 48), "Recording"},
        {ViewNames::deviceMirror, QSize(320, 480), "Device"},
        {ViewNames::deviceScreenMirror, QSize(320, 480), "Device screen"},
        {ViewNames::screenOverlay, QSize(), "Screen dimming"},
    };
    // Countdown and recording already have real makers from above, so the contains check skips
    // their placeholders and keeps the real views. A default QSize() is passed to EmptyPanelView
    // unchanged.
    for (const auto& each : placeholders) {
        if (!registry.contains(std::string(each.view))) {
            registry.add(std::string(each.view), emptyPanel(each.size, each.accessibleName));
        }
    }
}

}  // namespace mw
