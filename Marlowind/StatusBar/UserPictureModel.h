#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/Service/AppUserDto.h"
#include "Marlowind/Service/Http/HttpSession.h"
#include "Marlowind/Service/Http/RequestHandle.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace mw {

// The signed-in user's picture for the tray menu's user entry. The picture at the user's
// `image` address is fetched through the shared HTTP session (its worker thread, never the
// main loop) and kept for the rest of the run, so signing in again with the same picture sends
// nothing. While it loads, and when it cannot be had, the entry shows the user's initials.
//
// THREADING CONTRACT: main thread only (the session answers there); the session must outlive
// the model.
class UserPictureModel {
public:
    // A picture larger than this is refused: it is drawn 20 points wide.
    static constexpr std::size_t kMaximumPictureBytes = 1024 * 1024;

    struct Picture {
        enum class State {
            none,     // no user, or a user without a valid picture address: nothing shown
            loading,  // the initials stand in until the picture arrives
            loaded,   // `bytes` hold the encoded image as served
            failed,   // the initials stay
        };
        State state = State::none;
        std::string bytes;
        // One or two letters (UTF-8) from the first and last name, or the e-mail address.
        std::string initials;

        bool operator==(const Picture&) const = default;
    };

    explicit UserPictureModel(std::shared_ptr<HttpSession> session);
    ~UserPictureModel();
    UserPictureModel(const UserPictureModel&) = delete;
    UserPictureModel& operator=(const UserPictureModel&) = delete;

    fnd::CurrentValueSubject<Picture> picture{Picture{}};

    // The user shown changed; a load for an earlier user is dropped.
    void showUser(const std::optional<AppUserDto>& user);

    static std::string initials(const AppUserDto& user);

private:
    void finished(const std::string& address, const std::string& initials,
                  const DataResponse& response);

    std::shared_ptr<HttpSession> session_;
    std::map<std::string, std::string> cache_;  // address → picture bytes
    std::string loadingAddress_;
    RequestHandle loading_;  // cancelled when the user changes and when the model goes
};

}  // namespace mw
