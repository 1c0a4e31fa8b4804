/*
 * Holds the name and view model of one screen's content and lets the window showing it detach it
 * through a hook.
 */
#include "Marlowind/App/Windowing/AlwaysTopPanelHostingView.h"

#include <utility>

namespace mw {

AlwaysTopPanelHostingView::AlwaysTopPanelHostingView(std::string viewName,
                                                     std::shared_ptr<void> viewModel)
    : viewName_(std::move(viewName)), viewModel_(std::move(viewModel)) {}

void AlwaysTopPanelHostingView::removeFromSuperview() {
    // The hook is cleared before it runs, so a repeated call does nothing.
    auto hook = std::exchange(removeHook_, nullptr);
    if (hook) {
        hook();
    }
}

}  // namespace mw
