/*
 * Opens files for writing with owner-only permissions, either as a FileDescriptor or as a stdio
 * stream; prepare() opens the file and closes it at once. Each failure becomes a std::system_error
 * carrying errno and the path.
 */
#include "Foundation/System/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace fnd {

void PrivateFile::StreamCloser::operator()(std::FILE* file) const {
    std::fclose(file);
}

FileDescriptor PrivateFile::openForWriting(const std::filesystem::path& path) {
    // O_TRUNC empties an existing file, O_NOFOLLOW refuses a symbolic link, and O_CLOEXEC keeps
    // the descriptor out of programs started by exec.
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    // A file that existed keeps its mode through open(): narrow it.
    if (!fd.isOpen() || ::fchmod(fd.get(), 0600) != 0) {
        // When fchmod fails, the FileDescriptor closes the file as the exception leaves.
        throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
    }
    return fd;
}

PrivateFile::Stream PrivateFile::openStreamForWriting(const std::filesystem::path& path) {
    FileDescriptor fd = openForWriting(path);
    // Until fdopen succeeds, fd still owns the descriptor, so a failure closes it when fd goes out
    // of scope.
    Stream stream(::fdopen(fd.get(), "wb"));
    if (!stream) {
        throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
    }
    fd.release();  // the stream closes it now
    return stream;
}

void PrivateFile::prepare(const std::filesystem::path& path) {
    // The returned descriptor is discarded, which closes the file at once.
    openForWriting(path);
}

}  // namespace fnd
