#pragma once

#include "Foundation/System/FileDescriptor.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace fnd {

// Files that only this user may read: what a recording writes (video, audio, typed text,
// screenshots) and the secrets of the application. A file is opened for writing with mode
// 0600 (an existing one is emptied and set to 0600 too), and a symbolic link in the file's
// place is refused instead of followed, so that nobody can redirect the writing elsewhere.
//
// THREADING CONTRACT: stateless; may be called from any thread.
class PrivateFile {
public:
    struct StreamCloser {
        void operator()(std::FILE* file) const;
    };
    using Stream = std::unique_ptr<std::FILE, StreamCloser>;

    // The open descriptor; throws std::system_error naming the path when the file cannot be
    // opened (ELOOP for a symbolic link).
    static FileDescriptor openForWriting(const std::filesystem::path& path);
    // The same as a stdio stream in binary write mode.
    static Stream openStreamForWriting(const std::filesystem::path& path);
    // Creates or empties the file with mode 0600 and closes it again, for writers that open
    // the path themselves (FFmpeg's file output keeps the mode of a file that exists).
    static void prepare(const std::filesystem::path& path);
};

}  // namespace fnd
