/*
 * Maps view names to factories: add overwrites any earlier factory of that name, and make calls
 * the named factory with the model or gives nullptr for an unknown name.
 */
#include "Marlowind/App/Windowing/platform/qt/QtViewRegistry.h"

#include <utility>

namespace mw {

void QtViewRegistry::add(std::string viewName, Maker maker) {
    makers_[std::move(viewName)] = std::move(maker);
}

bool QtViewRegistry::contains(const std::string& viewName) const {
    return makers_.count(viewName) != 0;
}

std::unique_ptr<QWidget> QtViewRegistry::make(const std::string& viewName,
                                              const std::shared_ptr<void>& viewModel) const {
    const auto found = makers_.find(viewName);
    if (found == makers_.end()) {
        return nullptr;
    }
    return found->second(viewModel);
}

}  // namespace mw
