#pragma once

#include <cstdint>
#include <mutex>
#include <set>

namespace mws {

// The uploads a request is writing right now. A second PUT to the same file while one runs is
// refused (409) rather than interleaved.
//
// THREADING CONTRACT: every method may be called from any thread.
class ActiveUploads {
public:
    // Holds one upload for the lifetime of the guard; `isHeld()` is false when another request
    // had it already.
    class Guard {
    public:
        Guard(ActiveUploads& owner, std::int64_t uploadId);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool isHeld() const { return held_; }

    private:
        ActiveUploads& owner_;
        std::int64_t uploadId_;
        bool held_;
    };

private:
    std::mutex mutex_;
    std::set<std::int64_t> active_;
};

}  // namespace mws
