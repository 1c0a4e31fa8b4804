/*
 * Builds a chain of owner-only folders below a base folder, one level at a time. make creates the
 * base when it is missing and opens it, then for each name calls mkdirat relative to the
 * descriptor of the level above and passes that level to openLevel. openLevel reopens it without
 * following a link, checks its owner and narrows its mode to 0700. Each checked level's descriptor
 * replaces the one before, so every step is anchored to a folder already vetted rather than to a
 * path string that could change between steps.
 */
#include "Foundation/System/PrivateFolder.h"

#include "Foundation/System/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fnd {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& reason) {
    throw PrivateFolder::Error("cannot use " + path.string() + ": " + reason);
}

// Opens the folder `name` inside `parent`, never through a symbolic link, and makes it
// private to this user.
FileDescriptor openLevel(int parent, const std::string& name, const std::filesystem::path& path) {
    FileDescriptor fd(
        ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) {
        // With O_NOFOLLOW, openat fails on a symbolic link; this fstatat probe only chooses a
        // clearer message for that case, and every other failure reports errno.
        struct stat link {};
        if (::fstatat(parent, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode)) {
            fail(path, "it is a symbolic link, not a folder");
        }
        fail(path, std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        fail(path, std::strerror(errno));
    }
    if (status.st_uid != ::geteuid()) {
        fail(path, "it belongs to another user");
    }
    // All twelve mode bits are compared, so a folder at 0700 plus setuid or sticky bits is also
    // reset; fchmod is skipped when the mode is exactly 0700.
    if ((status.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
        fail(path, std::strerror(errno));
    }
    return fd;
}

}  // namespace

std::filesystem::path PrivateFolder::make(const std::filesystem::path& base,
                                          const std::vector<std::string>& names, Last last) {
    std::error_code error;
    // Errors from these calls are ignored; a base that could not be made shows up as a failed open
    // just below.
    if (!std::filesystem::exists(base, error)) {
        std::filesystem::create_directories(base, error);
        std::filesystem::permissions(base, std::filesystem::perms::owner_all, error);
    }
    FileDescriptor current(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.isOpen()) {
        fail(base, std::strerror(errno));
    }
    std::filesystem::path path = base;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // The path grows before the name is checked, so the error message names the rejected entry
        // itself.
        path /= name;
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            fail(path, "not a plain folder name");
        }
        const bool isLast = i + 1 == names.size();
        if (::mkdirat(current.get(), name.c_str(), 0700) != 0) {
            if (errno != EEXIST) {
                fail(path, std::strerror(errno));
            }
            // An existing folder passes for every earlier level and, with mayExist, for the last
            // one too; only mustBeNew turns EEXIST on the last name into an error.
            if (isLast && last == Last::mustBeNew) {
                fail(path, "it exists already");
            }
        }
        current = openLevel(current.get(), name, path);
    }
    return path;
}

}  // namespace fnd
