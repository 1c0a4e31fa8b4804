#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/Selection/AccessibilityApplication.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace mw {

// One application of the window menu.
struct AppSelectionInfo {
    std::string id;
    AccessibilityApplication app;

    friend bool operator==(const AppSelectionInfo& a, const AppSelectionInfo& b) {
        return a.app == b.app;
    }
};

// The window menu: the applications with windows to record, each with its standard windows;
// choosing a window hands its number on.
//
// THREADING CONTRACT: main thread only.
class WindowOptionsViewModel {
public:
    using SelectionClosure = std::function<void(std::uint32_t)>;
    // No choice pending.
    static constexpr std::uint32_t kNoSelection = std::numeric_limits<std::uint32_t>::max();

    explicit WindowOptionsViewModel(SelectionClosure selectionClosure);

    SelectionClosure selectionClosure;
    fnd::CurrentValueSubject<std::vector<AppSelectionInfo>> apps{{}};
    fnd::CurrentValueSubject<std::uint32_t> selectedWindow{kNoSelection};

    // Keeps the entries (and their ids) when the same applications come in the same order;
    // otherwise replaces them.
    void update(const std::vector<AccessibilityApplication>& newApps);
    // A menu entry was chosen.
    void selectWindow(std::uint32_t windowNumber) { selectedWindow.send(windowNumber); }

private:
    void windowSelectionChanged(std::uint32_t windowNumber);

    fnd::Cancellable selectionObserver_;
};

}  // namespace mw
