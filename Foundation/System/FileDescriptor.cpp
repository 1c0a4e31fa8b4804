/*
 * Closes an owned descriptor on destruction or reassignment, and writes byte strings in full.
 */
#include "Foundation/System/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace fnd {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Self-assignment is skipped; otherwise the descriptor would be closed and then kept.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

bool FileDescriptor::writeAll(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal that interrupted the call before any byte went out leads to a retry.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A short write removes only what went out: 10 bytes with 4 written leaves 6 for the next
        // call.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace fnd
