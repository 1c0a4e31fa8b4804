/*
 * Takes a chunk body piece by piece and, depending on its mode, drops it, checks it against bytes
 * already in the file, or writes it from offset. Appended data collects in a 1 MiB buffer that is
 * written with pwrite when it fills and in finish, which must be called to write the tail.
 * bytesSeen_ counts the body bytes consumed, so each piece belongs at offset_ + bytesSeen_ in the
 * file.
 */
#include "ReferenceService/Core/Upload/ChunkSink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mws {
namespace {

constexpr std::size_t bufferBytes = 1 << 20;

}  // namespace

ChunkSink::ChunkSink(int fd, Mode mode, std::uint64_t offset, std::uint64_t maxBytes)
    : fd_(fd), mode_(mode), offset_(offset), maxBytes_(maxBytes) {
    if (mode_ != Mode::discard) {
        buffer_.reserve(bufferBytes);
    }
}

bool ChunkSink::consume(const char* data, std::size_t size) {
    if (failed_) {
        return false;
    }
    // Once more than maxBytes has arrived, the sink keeps refusing. The subtraction cannot wrap,
    // because bytesSeen_ only grows by amounts that keep it at or below maxBytes_.
    if (tooLong_ || size > maxBytes_ - bytesSeen_) {
        tooLong_ = true;
        return false;
    }
    switch (mode_) {
        case Mode::discard:
            break;
        case Mode::compare:
            compare(data, size);
            break;
        case Mode::append:
            while (size > 0) {
                std::size_t take = std::min(size, bufferBytes - buffer_.size());
                buffer_.insert(buffer_.end(), data, data + take);
                data += take;
                size -= take;
                bytesSeen_ += take;
                if (buffer_.size() == bufferBytes && !flush()) {
                    return false;
                }
            }
            // Append counts its bytes inside the loop, so it returns before the shared count
            // below.
            return true;
    }
    bytesSeen_ += size;
    return !failed_;
}

void ChunkSink::compare(const char* data, std::size_t size) {
    if (!matches_) {
        return;  // already known to differ; the rest is only drained
    }
    buffer_.resize(size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd_, buffer_.data() + done, size - done,
                              static_cast<off_t>(offset_ + bytesSeen_ + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 bytes means the file ends before the retried range. That is a mismatch but
        // not an I/O failure, so only a negative result sets failed_.
        if (got <= 0) {
            failed_ = got < 0;
            matches_ = false;
            return;
        }
        done += static_cast<std::size_t>(got);
    }
    matches_ = std::memcmp(buffer_.data(), data, size) == 0;
}

bool ChunkSink::flush() {
    std::size_t done = 0;
    // The buffer holds the last buffer_.size() bytes seen, so it starts that far back from offset_
    // + bytesSeen_. For example, with offset 0 and a full 1048576-byte buffer after 1048576 bytes
    // seen, the write starts at 0.
    const std::uint64_t start = offset_ + bytesSeen_ - buffer_.size();
    while (done < buffer_.size()) {
        ssize_t written = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                                   static_cast<off_t>(start + done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    buffer_.clear();
    return true;
}

bool ChunkSink::finish() {
    if (mode_ == Mode::append && !failed_ && !buffer_.empty()) {
        flush();
    }
    return !failed_;
}

}  // namespace mws
