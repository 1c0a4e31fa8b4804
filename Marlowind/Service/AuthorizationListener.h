#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Marlowind/Service/AppUserDto.h"

namespace mw {

// The one observer of sign-in outcomes: called after each `me` and `logout` with the user, or
// nullopt when nobody is signed in any more. `id` is a fresh random UUID per listener.
//
// THREADING CONTRACT: created and called on the main thread.
class AuthorizationListener {
public:
    using Callback = std::function<void(const std::optional<AppUserDto>&)>;

    explicit AuthorizationListener(Callback listener);

    const std::string& id() const { return id_; }
    void operator()(const std::optional<AppUserDto>& user) const { listener_(user); }

private:
    std::string id_;
    Callback listener_;
};

}  // namespace mw
