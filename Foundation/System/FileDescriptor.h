#pragma once

#include <string_view>

namespace fnd {

// An open file descriptor, closed when the object goes away. -1 (a failed open) holds nothing.
//
// THREADING CONTRACT: one owner; the descriptor may be used from any thread it is handed to.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    // Hands the descriptor over to the caller, who closes it; this object then holds nothing.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // Writes all of `bytes`, going on after short writes and interruptions; false (with errno
    // set) when the descriptor refuses them.
    bool writeAll(std::string_view bytes) const;

private:
    int fd_;
};

}  // namespace fnd
