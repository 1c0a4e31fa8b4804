/*
 * Checks a file before its upload and reads one chunk of it by position, each call opening the
 * file on its own through a small descriptor owner. checkFile returns a reason for the log, or
 * nullopt when the file is fit; read returns the chunk's bytes, or nullptr.
 */
#include "Marlowind/Service/Upload/ChunkReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mw {
namespace {

// Owns one descriptor opened read-only and close-on-exec. It holds -1 when open failed, and the
// destructor closes only a valid descriptor; copying is deleted so the descriptor cannot be closed
// twice.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<std::string> ChunkReader::checkFile(const std::filesystem::path& path,
                                                  std::int64_t expectedSizeBytes) {
    // fstat runs on the descriptor just opened, so the type and size checked belong to the same
    // file that opened.
    const ReadOnlyFile file(path);
    if (file.get() < 0) {
        return std::string("cannot open: ") + std::strerror(errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return std::string("cannot inspect: ") + std::strerror(errno);
    }
    // A directory or a device can pass the open, so anything other than a regular file is refused
    // here.
    if (!S_ISREG(status.st_mode)) {
        return std::string("not a regular file");
    }
    if (static_cast<std::int64_t>(status.st_size) != expectedSizeBytes) {
        return "holds " + std::to_string(status.st_size) + " bytes, the description declares " +
               std::to_string(expectedSizeBytes);
    }
    return std::nullopt;
}

std::shared_ptr<std::string> ChunkReader::read(const std::filesystem::path& path,
                                               const ChunkRange& range) {
    const ReadOnlyFile file(path);
    // A zero-byte range yields an empty string without any read, since the loop below never runs.
    if (file.get() < 0 || range.byteCount() < 0) {
        return nullptr;
    }
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(range.byteCount()), '\0');
    std::size_t done = 0;
    while (done < bytes->size()) {
        // pread reads at an explicit offset and may return fewer bytes than asked, so the loop
        // carries on from done until the whole chunk is filled; a signal interruption is retried.
        const ssize_t count =
            ::pread(file.get(), bytes->data() + done, bytes->size() - done,
                    static_cast<off_t>(range.start + static_cast<std::int64_t>(done)));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return nullptr;  // an error, or the file got shorter since it was checked
        }
        done += static_cast<std::size_t>(count);
    }
    return bytes;
}

}  // namespace mw
