#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace mw {

// The Qt views of the window contents, by view name (Marlowind/Views/ViewNames.h): a hosting
// view names its view and carries the view model; the window asks the registry for a widget
// drawing that model. The views library fills it at start-up; a name without a view gives
// nothing and the window stays empty.
//
// THREADING CONTRACT: GUI thread only.
class QtViewRegistry {
public:
    // Builds the view of `viewModel` (the model type the view name stands for).
    using Maker = std::function<std::unique_ptr<QWidget>(const std::shared_ptr<void>& viewModel)>;

    // Replaces an earlier view of the same name.
    void add(std::string viewName, Maker maker);
    bool contains(const std::string& viewName) const;
    // nullptr when no view has that name.
    std::unique_ptr<QWidget> make(const std::string& viewName,
                                  const std::shared_ptr<void>& viewModel) const;

private:
    std::map<std::string, Maker> makers_;
};

}  // namespace mw
