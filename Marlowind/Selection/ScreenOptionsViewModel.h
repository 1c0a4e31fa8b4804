#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/Selection/RecordFrameScreenInfo.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mw {

// The display menu: one entry per display, sorted by name; choosing one hands its display
// target on.
//
// THREADING CONTRACT: main thread only.
class ScreenOptionsViewModel {
public:
    using SelectionClosure = std::function<void(const RecordTarget&)>;

    explicit ScreenOptionsViewModel(SelectionClosure closure)
        : selectionClosure(std::move(closure)) {}

    SelectionClosure selectionClosure;
    fnd::CurrentValueSubject<std::vector<std::shared_ptr<RecordFrameScreenInfo>>> screens{{}};
    fnd::CurrentValueSubject<std::shared_ptr<RecordFrameScreenInfo>> selectedScreen{nullptr};

    // Replaces the entries with one display target per screen, sorted by name (plain string
    // order). `allScreens` and `mainScreen` give the frame conventions.
    void update(std::vector<Screen> newScreens, const std::vector<Screen>& allScreens,
                const std::optional<Screen>& mainScreen);
    // Null does nothing.
    void select(const std::shared_ptr<RecordFrameScreenInfo>& screen);
};

}  // namespace mw
