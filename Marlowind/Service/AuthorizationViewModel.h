#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"

namespace mw {

// The sign-in window's model: whether a sign-in is being finished (the window then shows a
// progress indicator instead of its button).
//
// THREADING CONTRACT: main thread only.
class AuthorizationViewModel {
public:
    fnd::CurrentValueSubject<bool> isShowingLoginProgress{false};
};

}  // namespace mw
