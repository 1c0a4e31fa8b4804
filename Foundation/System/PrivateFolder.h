#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fnd {

// A chain of folders below a base folder that only this user may enter (mode 0700), made one
// level at a time relative to the level above without following a symbolic link: a link
// planted in the place of one of the folders makes the call fail instead of sending the
// files elsewhere. The base folder itself is the user's to choose and is taken as it is
// (created with mode 0700 when missing).
//
// THREADING CONTRACT: stateless; may be called from any thread.
class PrivateFolder {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    enum class Last { mayExist, mustBeNew };

    // Creates or opens base/names[0]/names[1]/... and returns that path. Each level must be a
    // real folder of this user; its mode is set to 0700. With Last::mustBeNew the last level
    // must not exist yet. Throws Error with a one-line reason.
    static std::filesystem::path make(const std::filesystem::path& base,
                                      const std::vector<std::string>& names, Last last);
};

}  // namespace fnd
