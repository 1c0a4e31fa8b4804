#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mws {

// Takes the body of one chunk as it arrives from the socket, in small pieces, and either writes
// it into the upload's file at an offset (through a 1 MiB buffer, so a chunk costs a few large
// writes), compares it with the bytes already stored there (a retried chunk), or drops it.
// Memory stays at the buffer size whatever the chunk size.
//
// THREADING CONTRACT: used by one request thread; the file descriptor must outlive the sink and
// no one else may write the file meanwhile (ActiveUploads guards that).
class ChunkSink {
public:
    enum class Mode { append, compare, discard };

    // `maxBytes`: the chunk's Content-Length; nothing past it is written or compared.
    ChunkSink(int fd, Mode mode, std::uint64_t offset, std::uint64_t maxBytes);

    // False after an I/O error or when the data would go past `maxBytes` (then none of this
    // piece is taken); reading should stop then.
    bool consume(const char* data, std::size_t size);
    // Writes what is buffered; false after an I/O error.
    bool finish();

    std::uint64_t bytesSeen() const { return bytesSeen_; }
    // Compare mode: true while every byte equalled the stored one.
    bool matches() const { return matches_; }
    bool failed() const { return failed_; }
    // More bytes came than `maxBytes`.
    bool tooLong() const { return tooLong_; }

private:
    bool flush();
    void compare(const char* data, std::size_t size);

    int fd_;
    Mode mode_;
    std::uint64_t offset_;
    std::uint64_t maxBytes_;
    std::uint64_t bytesSeen_ = 0;
    std::vector<char> buffer_;
    bool matches_ = true;
    bool failed_ = false;
    bool tooLong_ = false;
};

}  // namespace mws
